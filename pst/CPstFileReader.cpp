// Node database reader of a Unicode PST: every page and block it hands out has had its checksums checked.
#include "pst/CPstFileReader.h"

#include "platform/ReadFully.h"
#include "pst/PstHeader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace
{

// A B-tree deeper than this is a loop or garbage; Outlook's are a handful of levels.
constexpr int kMaxTreeDepth = 16;

std::string Hex(uint64_t v)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(v));
    return buffer;
}

} // namespace

CPstFileReader::CPstFileReader(const std::filesystem::path& path) : m_path(path)
{
    // Never through a link at the name (a PST chosen through one is resolved before it gets here), and
    // never waiting on a pipe planted there: the open returns at once and the check below refuses it.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_fd < 0)
        Fail(PstReadError::Kind::Io, std::string("cannot open the file: ") + std::strerror(errno));
    // A constructor that throws runs no destructor: the file is closed here, or every file refused
    // would keep a descriptor until the process ran out of them.
    try
    {
        CheckFile();
    }
    catch (...)
    {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
}

void CPstFileReader::CheckFile()
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        Fail(PstReadError::Kind::Io, "not a regular file");
    m_fileSize = static_cast<uint64_t>(st.st_size);

    std::array<uint8_t, PstHeader::kSize> bytes{};
    if (m_fileSize < bytes.size())
        Fail(PstReadError::Kind::NotPst, "the file is too short for a PST header");
    ReadAt(0, bytes.data(), bytes.size());
    if (!PstHeader::HasMagic(bytes))
        Fail(PstReadError::Kind::NotPst, "no PST header (\"!BDN\") at offset 0");
    const PstHeader h = PstHeader::Decode(bytes);
    if (h.version == 14 || h.version == 15)
        Fail(PstReadError::Kind::Ansi, "an ANSI (32-bit) PST, which cannot be added to");
    if (h.version != 23)
        Fail(PstReadError::Kind::Unsupported,
             "PST format version " + std::to_string(h.version) + " is not supported");
    if (!PstHeader::ChecksumsMatch(bytes))
        Fail(PstReadError::Kind::Damaged, "the header checksum does not match");
    m_crypt = h.cryptMethod;
    if (m_crypt > 1)
        Fail(PstReadError::Kind::Unsupported, "the file uses high (cyclic) encryption");
    for (uint32_t next : h.nextNidIndex)
        m_nextNidIndex = std::max(m_nextNidIndex, next);
    // A file shorter than its header says lost its end (a cut copy or a full disk).
    if (h.fileEof > m_fileSize)
        Fail(PstReadError::Kind::Damaged, "the file is shorter than its header says (" +
                                              std::to_string(m_fileSize) + " of " + std::to_string(h.fileEof) +
                                              " bytes)");
    m_nbtBid = h.nodeBTree.bid;
    m_nbtIb = h.nodeBTree.ib;
    m_bbtBid = h.blockBTree.bid;
    m_bbtIb = h.blockBTree.ib;
    ReadPage(m_nbtIb, m_nbtBid, pst::kPageNBT);
    ReadPage(m_bbtIb, m_bbtBid, pst::kPageBBT);
}

CPstFileReader::~CPstFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CPstFileReader::Fail(PstReadError::Kind kind, const std::string& what) const
{
    throw PstReadError(kind, m_path.string() + ": " + what);
}

void CPstFileReader::ReadAt(uint64_t ib, uint8_t* out, size_t size) const
{
    if (ib > m_fileSize || size > m_fileSize - ib)
        Fail(PstReadError::Kind::Damaged,
             "a reference points past the end of the file (offset " + Hex(ib) + ")");
    int error = 0;
    const size_t done = ReadFully(m_fd, out, size, ib, &error);
    if (done < size)
        Fail(PstReadError::Kind::Io, "cannot read at offset " + Hex(ib + done) + ": " +
                                         (error ? std::strerror(error) : "unexpected end"));
}

const std::vector<uint8_t>& CPstFileReader::ReadPage(uint64_t ib, uint64_t bid, uint8_t ptype)
{
    auto cached = m_indexPages.find(ib);
    if (cached != m_indexPages.end())
        return cached->second;
    std::vector<uint8_t> page(pst::kPageSize);
    ReadAt(ib, page.data(), page.size());
    const uint8_t* t = page.data() + 496;
    if (t[0] != ptype || t[1] != ptype)
        Fail(PstReadError::Kind::Damaged, "B-tree page at " + Hex(ib) + " has the wrong type");
    if (pst::Get32(t + 4) != pst::ComputeCrc(0, {page.data(), 496}))
        Fail(PstReadError::Kind::Damaged, "B-tree page at " + Hex(ib) + " fails its checksum");
    if (pst::Get64(t + 8) != bid)
        Fail(PstReadError::Kind::Damaged, "B-tree page at " + Hex(ib) + " is not page " + Hex(bid));
    const uint8_t cEnt = page[488], cbEnt = page[490];
    // Entries are read whole, so one narrower than its kind would be read past its page's entries, the
    // last one past the page itself.
    const size_t entrySize = page[491] > 0 ? 24 : ptype == pst::kPageNBT ? 32 : 24;
    if (cbEnt < entrySize)
        Fail(PstReadError::Kind::Damaged, "B-tree page at " + Hex(ib) + " has entries of " +
                                              std::to_string(cbEnt) + " bytes, expected at least " +
                                              std::to_string(entrySize));
    if (size_t(cEnt) * cbEnt > 488)
        Fail(PstReadError::Kind::Damaged, "B-tree page at " + Hex(ib) + " has a bad entry count");
    if (page[491] == 0)
    {
        m_leafPage = std::move(page);
        return m_leafPage;
    }
    return m_indexPages.emplace(ib, std::move(page)).first->second;
}

std::optional<std::vector<uint8_t>> CPstFileReader::Lookup(uint64_t rootIb, uint64_t rootBid, uint8_t ptype,
                                                           uint64_t key)
{
    uint64_t ib = rootIb, bid = rootBid;
    for (int depth = 0; depth < kMaxTreeDepth; ++depth)
    {
        const std::vector<uint8_t>& page = ReadPage(ib, bid, ptype);
        const uint8_t cEnt = page[488], cbEnt = page[490], level = page[491];
        if (level == 0)
        {
            for (uint8_t i = 0; i < cEnt; ++i)
                if (pst::Get64(page.data() + i * cbEnt) == key)
                    return std::vector<uint8_t>(page.begin() + i * cbEnt, page.begin() + (i + 1) * cbEnt);
            return std::nullopt;
        }
        // The child whose first key is the last one not above the key sought.
        int chosen = -1;
        for (uint8_t i = 0; i < cEnt; ++i)
            if (pst::Get64(page.data() + i * cbEnt) <= key)
                chosen = i;
        if (chosen < 0)
            return std::nullopt;
        bid = pst::Get64(page.data() + chosen * cbEnt + 8);
        ib = pst::Get64(page.data() + chosen * cbEnt + 16);
    }
    Fail(PstReadError::Kind::Damaged, "a B-tree is deeper than any PST has");
}

void CPstFileReader::Walk(uint64_t ib, uint64_t bid, uint8_t ptype, int depth,
                          const std::function<void(const uint8_t*)>& leaf, std::unordered_set<uint64_t>& seen)
{
    if (depth > kMaxTreeDepth)
        Fail(PstReadError::Kind::Damaged, "a B-tree is deeper than any PST has");
    // No two entries of a B-tree name one page; pages named over and over would make a walk of a few
    // pages take for ever.
    if (!seen.insert(ib).second)
        Fail(PstReadError::Kind::Damaged, "B-tree page at " + Hex(ib) + " is reached twice");
    std::vector<uint8_t> page = ReadPage(ib, bid, ptype); // a copy: the walk below reads other pages
    const uint8_t cEnt = page[488], cbEnt = page[490], level = page[491];
    for (uint8_t i = 0; i < cEnt; ++i)
    {
        const uint8_t* e = page.data() + i * cbEnt;
        if (level == 0)
            leaf(e);
        else
            Walk(pst::Get64(e + 16), pst::Get64(e + 8), ptype, depth + 1, leaf, seen);
    }
}

std::optional<CPstFileReader::NodeEntry> CPstFileReader::FindNode(uint32_t nid)
{
    auto e = Lookup(m_nbtIb, m_nbtBid, pst::kPageNBT, nid);
    if (!e || e->size() < 28)
        return std::nullopt;
    return NodeEntry{nid, pst::Get64(e->data() + 8), pst::Get64(e->data() + 16), pst::Get32(e->data() + 24)};
}

void CPstFileReader::ForEachNode(const std::function<void(const NodeEntry&)>& visit)
{
    std::unordered_set<uint64_t> seen;
    Walk(
        m_nbtIb, m_nbtBid, pst::kPageNBT, 0,
        [&visit](const uint8_t* e) {
            visit({static_cast<uint32_t>(pst::Get64(e)), pst::Get64(e + 8), pst::Get64(e + 16),
                   pst::Get32(e + 24)});
        },
        seen);
}

void CPstFileReader::CheckBlockTree()
{
    std::unordered_set<uint64_t> seen;
    Walk(
        m_bbtIb, m_bbtBid, pst::kPageBBT, 0, [](const uint8_t*) {}, seen);
}

CPstFileReader::BlockEntry CPstFileReader::FindBlock(uint64_t bid)
{
    // Bit 0 of a BID is reserved and ignored by readers ([MS-PST] 2.2.2.2).
    auto e = Lookup(m_bbtIb, m_bbtBid, pst::kPageBBT, bid & ~uint64_t(1));
    if (!e)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bid) + " is not in the block B-tree");
    // An entry holds BREF {bid, ib} and cb at least; a page may claim entries of any width.
    if (e->size() < 18)
        Fail(PstReadError::Kind::Damaged,
             "block " + Hex(bid) + " has a block B-tree entry of " + std::to_string(e->size()) + " bytes");
    return {bid & ~uint64_t(1), pst::Get64(e->data() + 8), pst::Get16(e->data() + 16)};
}

std::vector<uint8_t> CPstFileReader::ReadBlock(uint64_t bid)
{
    const BlockEntry b = FindBlock(bid);
    if (b.cb > pst::kMaxBlockData)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bid) + " claims " + std::to_string(b.cb) + " bytes");
    const uint64_t size = pst::AlignUp(b.cb + pst::kBlockTrailerSize, pst::kBlockAlign);
    std::vector<uint8_t> block(size);
    ReadAt(b.ib, block.data(), block.size());
    const uint8_t* t = block.data() + size - pst::kBlockTrailerSize;
    if (pst::Get16(t) != b.cb || (pst::Get64(t + 8) & ~uint64_t(1)) != b.bid)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bid) + " at " + Hex(b.ib) + " has a wrong trailer");
    if (pst::Get32(t + 4) != pst::ComputeCrc(0, {block.data(), b.cb}))
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bid) + " at " + Hex(b.ib) + " fails its checksum");
    block.resize(b.cb);
    if (!(bid & 2) && m_crypt == 1)
        pst::DecodePermute(block);
    return block;
}

void CPstFileReader::ForEachDataBlock(uint64_t bidData,
                                      const std::function<void(std::vector<uint8_t>&&)>& visit)
{
    uint64_t footprint = 0;
    VisitDataTree(bidData, visit, footprint);
}

void CPstFileReader::VisitDataTree(uint64_t bidData, const std::function<void(std::vector<uint8_t>&&)>& visit,
                                   uint64_t& footprint)
{
    if (bidData == 0)
        return;
    std::vector<uint8_t> block = ReadBlock(bidData);
    // The blocks of one data tree are blocks of the file, so together they take no more room than the
    // file has; a tree that names one block over and over would otherwise read gigabytes from a small file.
    footprint += pst::AlignUp(block.size() + pst::kBlockTrailerSize, pst::kBlockAlign);
    if (footprint > m_fileSize)
        Fail(PstReadError::Kind::Damaged, "data tree " + Hex(bidData) + " is larger than the file");
    if (!(bidData & 2))
    {
        visit(std::move(block));
        return;
    }
    // XBLOCK (level 1) or XXBLOCK (level 2): btype 1, cLevel, cEnt, lcbTotal, then the child BIDs.
    if (block.size() < 8 || block[0] != 0x01 || block[1] < 1 || block[1] > 2)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bidData) + " is not a data tree");
    const uint16_t count = pst::Get16(block.data() + 2);
    if (8 + size_t(count) * 8 > block.size())
        Fail(PstReadError::Kind::Damaged, "data tree " + Hex(bidData) + " has a bad entry count");
    for (uint16_t i = 0; i < count; ++i)
    {
        const uint64_t child = pst::Get64(block.data() + 8 + 8 * i);
        if (block[1] == 2 && !(child & 2))
            Fail(PstReadError::Kind::Damaged,
                 "data tree " + Hex(bidData) + " has a leaf where an XBLOCK belongs");
        if (block[1] == 1 && (child & 2))
            Fail(PstReadError::Kind::Damaged, "data tree " + Hex(bidData) + " nests too deep");
        VisitDataTree(child, visit, footprint);
    }
}

std::vector<std::vector<uint8_t>> CPstFileReader::ReadDataBlocks(uint64_t bidData)
{
    std::vector<std::vector<uint8_t>> out;
    ForEachDataBlock(bidData, [&out](std::vector<uint8_t>&& b) { out.push_back(std::move(b)); });
    return out;
}

std::vector<uint8_t> CPstFileReader::ReadData(uint64_t bidData)
{
    std::vector<uint8_t> out;
    ForEachDataBlock(bidData,
                     [&out](std::vector<uint8_t>&& b) { out.insert(out.end(), b.begin(), b.end()); });
    return out;
}

std::vector<CPstNdbWriter::SubnodeEntry> CPstFileReader::ReadSubnodes(uint64_t bidSub)
{
    std::vector<CPstNdbWriter::SubnodeEntry> out;
    if (bidSub == 0)
        return out;
    std::vector<uint8_t> block = ReadBlock(bidSub);
    if (block.size() < 8 || block[0] != 0x02 || block[1] > 1)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bidSub) + " is not a subnode tree");
    const uint16_t count = pst::Get16(block.data() + 2);
    const size_t entry = block[1] == 0 ? 24 : 16;
    if (8 + size_t(count) * entry > block.size())
        Fail(PstReadError::Kind::Damaged, "subnode tree " + Hex(bidSub) + " has a bad entry count");
    for (uint16_t i = 0; i < count; ++i)
    {
        const uint8_t* e = block.data() + 8 + i * entry;
        if (block[1] == 0)
        {
            out.push_back({static_cast<uint32_t>(pst::Get64(e)), pst::Get64(e + 8), pst::Get64(e + 16)});
        }
        else
        {
            const uint64_t child = pst::Get64(e + 8);
            std::vector<uint8_t> leaf = ReadBlock(child);
            if (leaf.size() < 8 || leaf[0] != 0x02 || leaf[1] != 0)
                Fail(PstReadError::Kind::Damaged, "subnode block " + Hex(child) + " is not an SLBLOCK");
            auto part = ReadSubnodes(child);
            out.insert(out.end(), part.begin(), part.end());
        }
    }
    return out;
}

} // namespace velquin
