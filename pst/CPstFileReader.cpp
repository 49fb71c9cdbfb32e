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

using pst::Hex;

// A B-tree deeper than this is a loop or garbage; Outlook's are a handful of levels.
constexpr int kMaxTreeDepth = 16;

// Names the tree a page belongs to, for error messages; any page type other than the node B-tree's
// is called the block B-tree.
std::string TreeName(uint8_t ptype)
{
    return ptype == pst::kPageNBT ? "node B-tree" : "block B-tree";
}

// What a file that is not a regular file is, for the message that refuses it.
const char* FileKind(mode_t mode)
{
    return S_ISDIR(mode)    ? "a folder"
           : S_ISFIFO(mode) ? "a pipe"
           : S_ISSOCK(mode) ? "a socket"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
                            : "of an unknown kind";
}

// The btype and cLevel of an internal block, as a message gives them.
std::string TreeKind(const PstTreeBlockHeader& h)
{
    return "btype " + Hex(h.btype) + " and level " + std::to_string(h.level);
}

} // namespace

CPstFileReader::CPstFileReader(const std::filesystem::path& path) : m_path(path)
{
    // Never through a link at the name (a PST chosen through one is resolved before it gets here), and
    // never waiting on a pipe planted there: the open returns at once and the check below refuses it.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // The open failed, so nothing is held yet and the throw from Fail leaves no descriptor behind.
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

// The checks run in a fixed order: file type and size, magic, version, header checksums,
// encryption, end of file, then both B-tree roots. Because the version is judged before the
// checksums, an ANSI or unknown-version file is reported by that kind and not as Damaged by
// checksums read in the Unicode layout.
void CPstFileReader::CheckFile()
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        Fail(PstReadError::Kind::Io, std::string("cannot read the file's status: ") + std::strerror(errno));
    // The open used O_NONBLOCK, so a pipe or device gets this far; anything but a regular file is
    // refused here.
    if (!S_ISREG(st.st_mode))
        Fail(PstReadError::Kind::Io, std::string("not a regular file: it is ") + FileKind(st.st_mode));
    m_fileSize = static_cast<uint64_t>(st.st_size);

    std::array<uint8_t, PstHeader::kSize> bytes{};
    // Checked before ReadAt, so a short file is reported as NotPst and not as a reference past the
    // end.
    if (m_fileSize < bytes.size())
        Fail(PstReadError::Kind::NotPst, "the file is too short for a PST header (" +
                                             std::to_string(m_fileSize) + " bytes, a header takes " +
                                             std::to_string(bytes.size()) + ")");
    ReadAt(0, bytes.data(), bytes.size());
    if (!PstHeader::HasMagic(bytes))
    {
        // Four "%02x" bytes with spaces take 11 characters plus the terminator, so 16 bytes always
        // suffice.
        char found[16];
        std::snprintf(found, sizeof found, "%02x %02x %02x %02x", bytes[0], bytes[1], bytes[2], bytes[3]);
        Fail(PstReadError::Kind::NotPst,
             std::string("no PST header (\"!BDN\") at offset 0: it starts with ") + found +
                 ", expected 21 42 44 4e");
    }
    const PstHeader h = PstHeader::Decode(bytes);
    if (h.version == 14 || h.version == 15)
        Fail(PstReadError::Kind::Ansi, "an ANSI (32-bit) PST, which cannot be added to (format version " +
                                           std::to_string(h.version) + "; expected 23, the Unicode format)");
    if (h.version != 23)
        Fail(PstReadError::Kind::Unsupported, "PST format version " + std::to_string(h.version) +
                                                  " is not supported (expected 23, the Unicode format)");
    if (const PstHeader::Checksums crc = PstHeader::ReadChecksums(bytes); !crc.Match())
    {
        std::string found;
        // Only the checksums that differ are named; when both differ, they are joined by "; ".
        if (crc.storedPartial != crc.computedPartial)
            found +=
                "dwCRCPartial stored " + Hex(crc.storedPartial) + ", computed " + Hex(crc.computedPartial);
        if (crc.storedFull != crc.computedFull)
            found += std::string(found.empty() ? "" : "; ") + "dwCRCFull stored " + Hex(crc.storedFull) +
                     ", computed " + Hex(crc.computedFull);
        Fail(PstReadError::Kind::Damaged, "the header checksum does not match: " + found);
    }
    m_crypt = h.cryptMethod;
    // Only values 0 and 1 get past this point, and ReadBlock decodes with the permutation only
    // when the value is 1.
    if (m_crypt > 1)
        Fail(PstReadError::Kind::Unsupported,
             std::string(m_crypt == 2 ? "the file uses high (cyclic) encryption"
                                      : "the file uses an unknown encryption") +
                 " (bCryptMethod " + Hex(m_crypt) + "; expected 0, none, or 1, permutation)");
    // The header keeps one next index per NID type; the largest of them is kept.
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
    // Reading both roots now checks their trailers, checksums, ids and entry sizes when the file
    // is opened, so a broken root fails here and not on a first look-up; an index root also lands
    // in the cache.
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
    // Written as size > m_fileSize - ib rather than ib + size > m_fileSize so no sum can wrap, and
    // the first test keeps the subtraction from wrapping. For a 1000-byte file, offset 1000 with
    // size 0 passes, and offset 990 with size 16 fails.
    if (ib > m_fileSize || size > m_fileSize - ib)
        Fail(PstReadError::Kind::Damaged, "a reference points past the end of the file (offset " + Hex(ib) +
                                              ", " + std::to_string(size) + " bytes; the file has " +
                                              std::to_string(m_fileSize) + ")");
    int error = 0;
    // ReadFully reports how many bytes it got; a short count with error left at 0 means the file
    // ended before size bytes.
    const size_t done = ReadFully(m_fd, out, size, ib, &error);
    if (done < size)
        Fail(PstReadError::Kind::Io, "cannot read at offset " + Hex(ib + done) + ": " +
                                         (error ? std::strerror(error) : "unexpected end"));
}

// Hands out a page only once its type, checksum, id and entry layout hold. Index pages (level
// above 0) are cached by offset for the reader's life. A leaf is held in the single m_leafPage, so
// a reference to a leaf stays valid only until the next leaf is read. A cached page was checked
// when it was first read.
const std::vector<uint8_t>& CPstFileReader::ReadPage(uint64_t ib, uint64_t bid, uint8_t ptype)
{
    auto cached = m_indexPages.find(ib);
    if (cached != m_indexPages.end())
        return cached->second;
    std::vector<uint8_t> page(pst::kPageSize);
    ReadAt(ib, page.data(), page.size());
    const std::string where = "B-tree page at " + Hex(ib);
    const PstPageTrailer t = PstPageTrailer::Read(page.data() + PstPageTrailer::kOffset);
    if (t.ptype != ptype || t.ptypeRepeat != ptype)
        Fail(PstReadError::Kind::Damaged,
             where + " has type " + Hex(t.ptype) +
                 (t.ptypeRepeat != t.ptype ? " repeated as " + Hex(t.ptypeRepeat) : std::string()) +
                 ", expected " + Hex(ptype) + " (" + TreeName(ptype) + ")");
    // The CRC covers every byte before the trailer.
    if (const uint32_t crc = pst::ComputeCrc(0, {page.data(), PstPageTrailer::kOffset}); t.crc != crc)
        Fail(PstReadError::Kind::Damaged,
             where + " fails its checksum: stored " + Hex(t.crc) + ", computed " + Hex(crc));
    // The id check ties the page to the reference that led to it, so a misplaced page is refused
    // even when its own checksum holds.
    if (t.bid != bid)
        Fail(PstReadError::Kind::Damaged,
             where + " is not page " + Hex(bid) + ": its trailer names page " + Hex(t.bid));
    const PstBTreePageInfo info = PstBTreePageInfo::Read(page.data() + PstBTreePageInfo::kOffset);
    // Entries are read whole, so one narrower than its kind would be read past its page's entries, the
    // last one past the page itself.
    const size_t entrySize = info.level > 0           ? PstBTreeEntry::kSize
                             : ptype == pst::kPageNBT ? PstNbtEntry::kSize
                                                      : PstBbtEntry::kSize;
    if (info.entrySize < entrySize)
        Fail(PstReadError::Kind::Damaged, where + " has entries of " + std::to_string(info.entrySize) +
                                              " bytes, expected at least " + std::to_string(entrySize));
    // Entries must end before the page info at kOffset; the product is formed in size_t.
    if (size_t(info.count) * info.entrySize > PstBTreePageInfo::kOffset)
        Fail(PstReadError::Kind::Damaged,
             where + " has entry count " + std::to_string(info.count) + ", at most " +
                 std::to_string(PstBTreePageInfo::kOffset / info.entrySize) + " fit");
    // Each new leaf replaces the previous one, so only one leaf page's bytes are kept at a time.
    if (info.level == 0)
    {
        m_leafPage = std::move(page);
        return m_leafPage;
    }
    return m_indexPages.emplace(ib, std::move(page)).first->second;
}

// Descends from the root to the one leaf that could hold key and returns a copy of its whole
// entry. It returns nullopt when no leaf entry carries the key, or when the key sorts before every
// entry of an index page. The copy outlives m_leafPage being overwritten by a later read.
std::optional<std::vector<uint8_t>> CPstFileReader::Lookup(uint64_t rootIb, uint64_t rootBid, uint8_t ptype,
                                                           uint64_t key)
{
    uint64_t ib = rootIb, bid = rootBid;
    // Each level costs one ReadPage; a chain of index pages that loops back is stopped after
    // kMaxTreeDepth levels by the Fail below.
    for (int depth = 0; depth < kMaxTreeDepth; ++depth)
    {
        const std::vector<uint8_t>& page = ReadPage(ib, bid, ptype);
        const PstBTreePageInfo info = PstBTreePageInfo::Read(page.data() + PstBTreePageInfo::kOffset);
        // The page's own entry width is the stride, which may be wider than the entry kind; only
        // the leading bytes of each entry are decoded.
        const size_t width = info.entrySize;
        // Every entry opens with its 8-byte key: btkey, the NID or the BID.
        if (info.level == 0)
        {
            // Leaf entries are scanned one by one, and the first whose key is equal is returned.
            for (uint8_t i = 0; i < info.count; ++i)
                if (pst::Get64(page.data() + i * width) == key)
                    return std::vector<uint8_t>(page.begin() + i * width, page.begin() + (i + 1) * width);
            return std::nullopt;
        }
        // The child whose first key is the last one not above the key sought.
        int chosen = -1;
        // The loop never stops early, so chosen ends at the last entry whose key is not above the
        // one sought. With first keys 0x10, 0x40 and 0x90, key 0x50 gives chosen 1; key 0x05
        // leaves it at -1, and the look-up ends in nullopt.
        for (uint8_t i = 0; i < info.count; ++i)
            if (pst::Get64(page.data() + i * width) <= key)
                chosen = i;
        if (chosen < 0)
            return std::nullopt;
        const PstBTreeEntry child = PstBTreeEntry::Read(page.data() + chosen * width);
        bid = child.page.bid;
        ib = child.page.ib;
    }
    // Fail is noreturn, so the end of the loop needs no return value.
    Fail(PstReadError::Kind::Damaged, "a B-tree is deeper than any PST has (more than " +
                                          std::to_string(kMaxTreeDepth) + " levels below its root at " +
                                          Hex(rootIb) + ")");
}

// Visits every leaf entry under the page, depth first and in page order, handing leaf a pointer
// into a local copy of the page. depth and seen are carried through the whole walk, so the depth
// limit and the repeat check span every branch.
void CPstFileReader::Walk(uint64_t ib, uint64_t bid, uint8_t ptype, int depth,
                          const std::function<void(const uint8_t*)>& leaf, std::unordered_set<uint64_t>& seen)
{
    if (depth > kMaxTreeDepth)
        Fail(PstReadError::Kind::Damaged, "a B-tree is deeper than any PST has (more than " +
                                              std::to_string(kMaxTreeDepth) + " levels above page " +
                                              Hex(ib) + ")");
    // No two entries of a B-tree name one page; pages named over and over would make a walk of a few
    // pages take for ever.
    if (!seen.insert(ib).second)
        Fail(PstReadError::Kind::Damaged, "B-tree page at " + Hex(ib) + " is reached twice");
    std::vector<uint8_t> page = ReadPage(ib, bid, ptype); // a copy: the walk below reads other pages
    const PstBTreePageInfo info = PstBTreePageInfo::Read(page.data() + PstBTreePageInfo::kOffset);
    // Entries are taken at the page's own stride, as in Lookup; a leaf entry's bytes stay valid
    // only during that call to leaf.
    for (uint8_t i = 0; i < info.count; ++i)
    {
        const uint8_t* e = page.data() + i * info.entrySize;
        if (info.level == 0)
        {
            leaf(e);
        }
        else
        {
            const PstBTreeEntry child = PstBTreeEntry::Read(e);
            Walk(child.page.ib, child.page.bid, ptype, depth + 1, leaf, seen);
        }
    }
}

// The 32-bit NID is widened to the tree's 64-bit key; nullopt means no node carries it.
std::optional<CPstFileReader::NodeEntry> CPstFileReader::FindNode(uint32_t nid)
{
    // ReadPage saw that the page's entries hold a whole PstNbtEntry.
    auto e = Lookup(m_nbtIb, m_nbtBid, pst::kPageNBT, nid);
    if (!e)
        return std::nullopt;
    const PstNbtEntry entry = PstNbtEntry::Read(e->data());
    return NodeEntry{nid, entry.bidData, entry.bidSub, entry.nidParent};
}

void CPstFileReader::ForEachNode(const std::function<void(const NodeEntry&)>& visit)
{
    // seen is fresh for each walk, so two walks of one tree do not refuse each other's pages.
    std::unordered_set<uint64_t> seen;
    Walk(
        m_nbtIb, m_nbtBid, pst::kPageNBT, 0,
        [&visit](const uint8_t* e)
        {
            const PstNbtEntry entry = PstNbtEntry::Read(e);
            visit({entry.nid, entry.bidData, entry.bidSub, entry.nidParent});
        },
        seen);
}

// Every page passes through ReadPage, which checks it; the empty callback leaves leaf entries
// unexamined.
void CPstFileReader::CheckBlockTree()
{
    std::unordered_set<uint64_t> seen;
    Walk(
        m_bbtIb, m_bbtBid, pst::kPageBBT, 0, [](const uint8_t*) {}, seen);
}

// Throws rather than returning nothing: a block that is referenced but absent from the tree is
// damage.
PstBbtEntry CPstFileReader::FindBlock(uint64_t bid)
{
    // Bit 0 of a BID is reserved and ignored by readers ([MS-PST] 2.2.2.2).
    auto e = Lookup(m_bbtIb, m_bbtBid, pst::kPageBBT, bid & ~uint64_t(1));
    if (!e)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bid) + " is not in the block B-tree");
    // ReadPage saw that the page's entries hold a whole PstBbtEntry.
    PstBbtEntry entry = PstBbtEntry::Read(e->data());
    // Cleared so ReadBlock can compare it with a trailer bid whose bit 0 is also cleared.
    entry.block.bid &= ~uint64_t(1);
    return entry;
}

std::vector<uint8_t> CPstFileReader::ReadBlock(uint64_t bid)
{
    // The block B-tree gives the data size; on disk the block is the data, then padding, then the
    // trailer.
    const PstBbtEntry b = FindBlock(bid);
    // Checked before anything is allocated, so a huge claimed size is refused instead of being
    // allocated.
    if (b.size > pst::kMaxBlockData)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bid) + " claims " + std::to_string(b.size) +
                                              " bytes, at most " + std::to_string(pst::kMaxBlockData) +
                                              " fit in a block");
    const std::string where = "block " + Hex(bid) + " at " + Hex(b.block.ib);
    // The data plus the trailer, rounded up to kBlockAlign; the trailer sits in the last kSize
    // bytes, after any padding.
    const uint64_t size = pst::AlignUp(b.size + PstBlockTrailer::kSize, pst::kBlockAlign);
    std::vector<uint8_t> block(size);
    ReadAt(b.block.ib, block.data(), block.size());
    const PstBlockTrailer t = PstBlockTrailer::Read(block.data() + size - PstBlockTrailer::kSize);
    // The trailer's size and id must both agree with the block B-tree entry, with bit 0 ignored on
    // each side.
    if (t.size != b.size || (t.bid & ~uint64_t(1)) != b.block.bid)
        Fail(PstReadError::Kind::Damaged, where + " has a wrong trailer: it gives " + std::to_string(t.size) +
                                              " bytes and block " + Hex(t.bid) + ", the block B-tree " +
                                              std::to_string(b.size) + " bytes and block " +
                                              Hex(b.block.bid));
    // The CRC covers the data bytes as stored, before decoding, and not the padding.
    if (const uint32_t crc = pst::ComputeCrc(0, {block.data(), b.size}); t.crc != crc)
        Fail(PstReadError::Kind::Damaged,
             where + " fails its checksum: stored " + Hex(t.crc) + ", computed " + Hex(crc));
    // Drops the padding and trailer, so the caller sees only data.
    block.resize(b.size);
    // Blocks with bit 1 of the bid set are the ones VisitDataTree reads as XBLOCKs and XXBLOCKs;
    // they are never passed through the permutation, and the others are only when bCryptMethod is
    // 1.
    if (!(bid & 2) && m_crypt == 1)
        pst::DecodePermute(block);
    return block;
}

void CPstFileReader::ForEachDataBlock(uint64_t bidData,
                                      const std::function<void(std::vector<uint8_t>&&)>& visit)
{
    // footprint starts at zero for each data tree and is shared by every level of its recursion.
    uint64_t footprint = 0;
    VisitDataTree(bidData, visit, footprint);
}

void CPstFileReader::VisitDataTree(uint64_t bidData, const std::function<void(std::vector<uint8_t>&&)>& visit,
                                   uint64_t& footprint)
{
    // A zero bid is empty data, and visit is never called.
    if (bidData == 0)
        return;
    std::vector<uint8_t> block = ReadBlock(bidData);
    // The blocks of one data tree are blocks of the file, so together they take no more room than the
    // file has; a tree that names one block over and over would otherwise read gigabytes from a small file.
    footprint += pst::AlignUp(block.size() + pst::kBlockTrailerSize, pst::kBlockAlign);
    if (footprint > m_fileSize)
        Fail(PstReadError::Kind::Damaged,
             "data tree " + Hex(bidData) + " is larger than the file (" + std::to_string(footprint) +
                 " bytes of blocks so far; the file has " + std::to_string(m_fileSize) + ")");
    // Without bit 1 the block is data and goes to visit as it is.
    if (!(bidData & 2))
    {
        visit(std::move(block));
        return;
    }
    // An XBLOCK (level 1) or XXBLOCK (level 2): the header, then the child BIDs.
    if (block.size() < PstTreeBlockHeader::kSize)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bidData) + " is not a data tree: it has " +
                                              std::to_string(block.size()) + " bytes, a header takes " +
                                              std::to_string(PstTreeBlockHeader::kSize));
    const PstTreeBlockHeader header = PstTreeBlockHeader::Read(block.data());
    if (header.btype != PstTreeBlockHeader::kDataTree || header.level < 1 || header.level > 2)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bidData) + " is not a data tree: it has " +
                                              TreeKind(header) + ", expected btype " +
                                              Hex(PstTreeBlockHeader::kDataTree) + " and level 1 or 2");
    // room counts whole 8-byte child slots after the header; a partial slot at the end is not
    // counted.
    const size_t room = (block.size() - PstTreeBlockHeader::kSize) / 8;
    if (header.count > room)
        Fail(PstReadError::Kind::Damaged,
             "data tree " + Hex(bidData) + " has entry count " + std::to_string(header.count) + ", at most " +
                 std::to_string(room) + " fit in its " + std::to_string(block.size()) + " bytes");
    // Children are visited in stored order, so leaves reach visit in data order.
    for (uint16_t i = 0; i < header.count; ++i)
    {
        const uint64_t child = pst::Get64(block.data() + PstTreeBlockHeader::kSize + 8 * i);
        // An XXBLOCK's children must be internal blocks and an XBLOCK's must be data blocks.
        if (header.level == 2 && !(child & 2))
            Fail(PstReadError::Kind::Damaged, "data tree " + Hex(bidData) +
                                                  " has a leaf where an XBLOCK belongs: data block " +
                                                  Hex(child) + " under its XXBLOCK");
        if (header.level == 1 && (child & 2))
            Fail(PstReadError::Kind::Damaged, "data tree " + Hex(bidData) +
                                                  " nests too deep: internal block " + Hex(child) +
                                                  " under its XBLOCK, expected data blocks");
        // The same footprint keeps growing, so a child named again and again soon pushes it past
        // the file size.
        VisitDataTree(child, visit, footprint);
    }
}

std::vector<std::vector<uint8_t>> CPstFileReader::ReadDataBlocks(uint64_t bidData)
{
    std::vector<std::vector<uint8_t>> out;
    // Each leaf block is moved into out, in order.
    ForEachDataBlock(bidData, [&out](std::vector<uint8_t>&& b) { out.push_back(std::move(b)); });
    return out;
}

std::vector<uint8_t> CPstFileReader::ReadData(uint64_t bidData)
{
    std::vector<uint8_t> out;
    // Concatenates the leaves' bytes into one buffer; a zero bid gives an empty vector.
    ForEachDataBlock(bidData,
                     [&out](std::vector<uint8_t>&& b) { out.insert(out.end(), b.begin(), b.end()); });
    return out;
}

// A level 0 block holds SL entries that are returned directly. A level 1 block holds SI entries,
// each naming a level 0 subnode block whose entries are appended in order.
std::vector<CPstNdbWriter::SubnodeEntry> CPstFileReader::ReadSubnodes(uint64_t bidSub)
{
    std::vector<CPstNdbWriter::SubnodeEntry> out;
    if (bidSub == 0)
        return out;
    std::vector<uint8_t> block = ReadBlock(bidSub);
    if (block.size() < PstTreeBlockHeader::kSize)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bidSub) + " is not a subnode tree: it has " +
                                              std::to_string(block.size()) + " bytes, a header takes " +
                                              std::to_string(PstTreeBlockHeader::kSize));
    const PstTreeBlockHeader header = PstTreeBlockHeader::Read(block.data());
    // Levels above 1 are refused.
    if (header.btype != PstTreeBlockHeader::kSubnodeTree || header.level > 1)
        Fail(PstReadError::Kind::Damaged, "block " + Hex(bidSub) + " is not a subnode tree: it has " +
                                              TreeKind(header) + ", expected btype " +
                                              Hex(PstTreeBlockHeader::kSubnodeTree) + " and level 0 or 1");
    // The entry width depends on the level; room counts how many whole entries fit after the
    // header.
    const size_t entry = header.level == 0 ? PstSlEntry::kSize : PstSiEntry::kSize;
    const size_t room = (block.size() - PstTreeBlockHeader::kSize) / entry;
    if (header.count > room)
        Fail(PstReadError::Kind::Damaged, "subnode tree " + Hex(bidSub) + " has entry count " +
                                              std::to_string(header.count) + ", at most " +
                                              std::to_string(room) + " fit in its " +
                                              std::to_string(block.size()) + " bytes");
    for (uint16_t i = 0; i < header.count; ++i)
    {
        const uint8_t* e = block.data() + PstTreeBlockHeader::kSize + i * entry;
        if (header.level == 0)
        {
            const PstSlEntry sl = PstSlEntry::Read(e);
            out.push_back({sl.nid, sl.bidData, sl.bidSub});
        }
        else
        {
            const uint64_t child = PstSiEntry::Read(e).bid;
            // A block too short for a header is refused by the reading below.
            const std::vector<uint8_t> leaf = ReadBlock(child);
            if (leaf.size() >= PstTreeBlockHeader::kSize)
            {
                const PstTreeBlockHeader leafHeader = PstTreeBlockHeader::Read(leaf.data());
                if (leafHeader.btype != PstTreeBlockHeader::kSubnodeTree || leafHeader.level != 0)
                    Fail(PstReadError::Kind::Damaged,
                         "subnode block " + Hex(child) + " is not an SLBLOCK: it has " +
                             TreeKind(leafHeader) + ", expected btype " +
                             Hex(PstTreeBlockHeader::kSubnodeTree) + " and level 0");
            }
            // The child was just checked to be level 0, so this call returns its SL entries
            // without descending further.
            auto part = ReadSubnodes(child);
            out.insert(out.end(), part.begin(), part.end());
        }
    }
    return out;
}

} // namespace velquin
