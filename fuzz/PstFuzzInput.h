// Turns a fuzzer's bytes into a PST the readers get past the checksums of: a mutated page or block
// would otherwise fail its CRC at once and the fuzzer would never reach the structure behind it.
#pragma once

#include "fuzz/FuzzSupport.h"
#include "pst/CPstFileReader.h"
#include "pst/PstFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velquin::fuzz
{

// A PST ends at the end of a 248 KiB allocation region, mostly zeros: seeds keep only the bytes up to
// the last non-zero one, and the file is padded back with zeros to the size its header gives, up to
// this much (a few regions; a larger size is taken as it stands and read as a cut file).
inline constexpr uint64_t kMaxPaddedPst = uint64_t(1) << 20;

// The size of the file made of the input: the header's file size when the input is shorter.
inline uint64_t PaddedPstSize(const uint8_t* data, size_t size)
{
    constexpr size_t kHeaderSize = 564;
    if (size < kHeaderSize || std::memcmp(data, "!BDN", 4) != 0)
        return size;
    const uint64_t eof = pst::Get64(data + 0xB8);
    return eof > size && eof <= kMaxPaddedPst ? eof : size;
}

// The input with the CRCs of the header, of every 512-byte page whose trailer names a B-tree page, and of
// every block a leaf page of the block B-tree points at, recomputed. Everything else (types, ids, sizes,
// signatures in the trailers) stays as the fuzzer made it. The zeros of the padding need no fixing: a
// zero trailer names no page, and zero bytes have the CRC zero.
inline std::vector<uint8_t> PreparePstInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    const size_t pageSize = pst::kPageSize;
    // Blocks first: a page is checked as a whole afterwards, whatever a block fix wrote into it.
    for (size_t ib = 0; ib + pageSize <= file.size(); ib += pageSize)
    {
        const uint8_t* page = file.data() + ib;
        const uint8_t* trailer = page + 496;
        if (trailer[0] != pst::kPageBBT || trailer[1] != pst::kPageBBT || page[491] != 0)
            continue;
        const size_t count = page[488], entrySize = page[490];
        if (entrySize < 18)
            continue;
        for (size_t i = 0; i < count && (i + 1) * entrySize <= 488; ++i)
        {
            const uint8_t* e = page + i * entrySize;
            const uint64_t at = pst::Get64(e + 8);
            const size_t cb = pst::Get16(e + 16);
            const uint64_t blockSize =
                (cb + pst::kBlockTrailerSize + pst::kBlockAlign - 1) & ~(pst::kBlockAlign - 1);
            if (cb > pst::kMaxBlockData || at > file.size() || blockSize > file.size() - at)
                continue;
            uint8_t* block = file.data() + at;
            pst::Put32(block + blockSize - pst::kBlockTrailerSize + 4, pst::ComputeCrc(0, {block, cb}));
        }
    }
    for (size_t ib = 0; ib + pageSize <= file.size(); ib += pageSize)
    {
        uint8_t* page = file.data() + ib;
        const uint8_t* trailer = page + 496;
        if (trailer[0] == trailer[1] && (trailer[0] == pst::kPageBBT || trailer[0] == pst::kPageNBT))
            pst::Put32(page + 500, pst::ComputeCrc(0, {page, 496}));
    }
    if (size >= 564 && std::memcmp(data, "!BDN", 4) == 0)
    {
        uint8_t* h = file.data();
        pst::Put32(h + 4, pst::ComputeCrc(0, {h + 8, 471}));
        pst::Put32(h + 0x20C, pst::ComputeCrc(0, {h + 8, 516}));
    }
    return file;
}

// Writes the fuzzer's bytes into the file as a PST: checksums fixed, padded to its header's size.
inline const std::filesystem::path& WritePstInput(const FuzzInputFile& file, const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes = PreparePstInput(data, size);
    return file.Write(bytes.data(), bytes.size(), PaddedPstSize(data, size));
}

// The first nodes the walk of the node B-tree meets, at most max, up to a damaged page if it meets one.
inline std::vector<CPstFileReader::NodeEntry> FirstNodes(CPstFileReader& reader, size_t max)
{
    std::vector<CPstFileReader::NodeEntry> nodes;
    try
    {
        reader.ForEachNode(
            [&nodes, max](const CPstFileReader::NodeEntry& n)
            {
                if (nodes.size() < max)
                    nodes.push_back(n);
            });
    }
    catch (const PstReadError&)
    {
    }
    return nodes;
}

} // namespace velquin::fuzz
