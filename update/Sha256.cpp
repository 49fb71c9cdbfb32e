// SHA-256 on libsodium.
#include "update/Sha256.h"

#include <sodium.h>

namespace velquin
{

// The libsodium hash state lives inside this object's own 256-byte buffer, so the header needs no
// sodium.h; this assert stops the build if that state ever outgrows the buffer.
static_assert(sizeof(crypto_hash_sha256_state) <= 256);

Sha256::Sha256()
{
    crypto_hash_sha256_init(reinterpret_cast<crypto_hash_sha256_state*>(m_state));
}

void Sha256::Add(const void* data, size_t size)
{
    // Pieces may arrive in any sizes; the digest equals one hash over all of them joined in order.
    crypto_hash_sha256_update(reinterpret_cast<crypto_hash_sha256_state*>(m_state),
                              static_cast<const unsigned char*>(data), size);
}

std::array<uint8_t, 32> Sha256::Finish()
{
    std::array<uint8_t, 32> digest{};
    crypto_hash_sha256_final(reinterpret_cast<crypto_hash_sha256_state*>(m_state), digest.data());
    return digest;
}

} // namespace velquin
