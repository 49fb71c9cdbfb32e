// Reads the node database layer of an existing Unicode PST ([MS-PST] 2.2): header, node and block
// B-trees, blocks with their trailers and decoding, data trees and subnode trees. Nothing is loaded
// whole: pages and blocks are read with pread as they are asked for.
#pragma once

#include "pst/CPstNdbWriter.h"
#include "pst/PstFormat.h"
#include "pst/PstNdbRecords.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velquin
{

// A PST we cannot read safely. kind says why, for the caller's typed answer; what() names the file,
// the structure and its offset.
class PstReadError : public std::runtime_error
{
public:
    enum class Kind
    {
        NotPst,      // no PST header at all
        Ansi,        // the 32-bit (ANSI) format
        Unsupported, // a layout or encoding this reader does not handle
        Damaged,     // a checksum, signature or reference that does not hold
        Io,          // the file could not be read
    };
    PstReadError(Kind kind, const std::string& text) : std::runtime_error(text), m_kind(kind) {}
    Kind GetKind() const { return m_kind; }

private:
    Kind m_kind;
};

class CPstFileReader
{
public:
    struct NodeEntry
    {
        uint32_t nid = 0;
        uint64_t bidData = 0;
        uint64_t bidSub = 0;
        uint32_t nidParent = 0;
    };

    // Opens the file read-only and checks its header and the roots of both B-trees. Throws PstReadError.
    explicit CPstFileReader(const std::filesystem::path& path);
    ~CPstFileReader();
    CPstFileReader(const CPstFileReader&) = delete;
    CPstFileReader& operator=(const CPstFileReader&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    uint64_t FileSize() const { return m_fileSize; }
    // bCryptMethod: 0 none, 1 permutation.
    uint8_t CryptMethod() const { return m_crypt; }
    // The highest next-NID index the header hands out for any NID type.
    uint32_t NextNidIndex() const { return m_nextNidIndex; }

    std::optional<NodeEntry> FindNode(uint32_t nid);
    // Every node in NID order; also proves every page of the node B-tree sound.
    void ForEachNode(const std::function<void(const NodeEntry&)>& visit);
    // Walks every page of the block B-tree (checks only).
    void CheckBlockTree();

    // The data of one block: trailer, signature and CRC checked, external blocks decoded.
    std::vector<uint8_t> ReadBlock(uint64_t bid);
    // The leaf blocks of a node's data (one block, or the leaves of an XBLOCK / XXBLOCK tree), in order.
    void ForEachDataBlock(uint64_t bidData, const std::function<void(std::vector<uint8_t>&&)>& visit);
    std::vector<std::vector<uint8_t>> ReadDataBlocks(uint64_t bidData);
    std::vector<uint8_t> ReadData(uint64_t bidData);
    // The entries of a subnode tree (SLBLOCK, or SIBLOCK over SLBLOCKs).
    std::vector<CPstNdbWriter::SubnodeEntry> ReadSubnodes(uint64_t bidSub);

private:
    // The checks of the constructor: a regular file, its header, the roots of both B-trees.
    void CheckFile();
    [[noreturn]] void Fail(PstReadError::Kind kind, const std::string& what) const;
    void ReadAt(uint64_t ib, uint8_t* out, size_t size) const;
    const std::vector<uint8_t>& ReadPage(uint64_t ib, uint64_t bid, uint8_t ptype);
    std::optional<std::vector<uint8_t>> Lookup(uint64_t rootIb, uint64_t rootBid, uint8_t ptype,
                                               uint64_t key);
    void Walk(uint64_t ib, uint64_t bid, uint8_t ptype, int depth,
              const std::function<void(const uint8_t*)>& leaf, std::unordered_set<uint64_t>& seen);
    // The block's entry of the block B-tree, its id without the reserved bit 0.
    PstBbtEntry FindBlock(uint64_t bid);
    // footprint: the file bytes of the blocks read so far for one data tree.
    void VisitDataTree(uint64_t bidData, const std::function<void(std::vector<uint8_t>&&)>& visit,
                       uint64_t& footprint);

    std::filesystem::path m_path;
    int m_fd = -1;
    uint64_t m_fileSize = 0;
    uint8_t m_crypt = 0;
    uint32_t m_nextNidIndex = 0;
    uint64_t m_nbtBid = 0, m_nbtIb = 0, m_bbtBid = 0, m_bbtIb = 0;
    // Index pages of both B-trees are few and read for every look-up, so they stay cached.
    std::unordered_map<uint64_t, std::vector<uint8_t>> m_indexPages;
    std::vector<uint8_t> m_leafPage;
};

} // namespace velquin
