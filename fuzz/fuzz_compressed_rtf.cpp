// Fuzzes the compressed-RTF decoder on bodies from other writers, and the compressor on any text: what it
// writes must read back to the same bytes.
#include "mapi/CompressedRtf.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes input(data, data + size);
    if (const auto rtf = DecompressRtf(input))
    {
        // A stream that decodes gives as many bytes as its header declares (bytes 4..7, little-endian).
        const uint32_t declared =
            uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
        if (rtf->size() != declared)
            std::abort();
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto back = DecompressRtf(CompressRtf(text));
    if (!back || *back != text)
        std::abort();
    return 0;
}
