// SHA-256 of a download computed while its bytes arrive, on libsodium.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velquin
{

// SHA-256 over data handed in pieces.
class Sha256
{
public:
    Sha256();
    void Add(const void* data, size_t size);
    std::array<uint8_t, 32> Finish();

private:
    alignas(64) unsigned char m_state[256];
};

} // namespace velquin
