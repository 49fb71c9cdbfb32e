// Compound files in one pass.
//
// Layout of the file we write (sector numbers count from the first sector after the header):
//  1. The header: 512 bytes (version 4: padded with zeros to one 4096-byte sector).
//  2. Every stream of 4096 bytes or more in consecutive sectors of its own, in entry order.
//  3. The mini stream (all streams below 4096 bytes, each in consecutive 64-byte mini sectors), then
//     the mini FAT, then the directory, then the FAT, then the DIFAT sectors (only when more than the
//     header's 109 FAT sector numbers are needed). Each is one run of consecutive sectors, so every
//     chain is "next = this + 1" and the last sector points to ENDOFCHAIN.
//  4. Empty streams own no sector: their start is ENDOFCHAIN, as the format asks.
//  5. The children of a storage form a binary search tree in the format's order (shorter name first,
//     then code unit by code unit after upper-casing), built balanced from the sorted names and coloured
//     all black: the format forbids only two red nodes in a row, which all-black never has.
//  6. Unused bytes are zero, unused FAT and mini FAT entries FREESECT, unused directory entries have
//     NOSTREAM links.
#include "msg/CCompoundFileWriter.h"

#include "platform/LittleEndian.h"
#include "platform/LittleEndianCursor.h"
#include "platform/TextConv.h"

#include "msg/CompoundFileHeader.h"
#include "platform/CRdoError.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velquin
{
namespace
{

constexpr uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSect = 0xFFFFFFFDu;
constexpr uint32_t kDifSect = 0xFFFFFFFCu;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr uint64_t kMiniCutoff = 4096;
constexpr uint64_t kMiniSector = 64;
constexpr uint32_t kHeaderDifatEntries = CompoundFileHeader::kDifatEntries;
constexpr uint64_t kVersion3Limit = uint64_t(1) << 31;

constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
constexpr uint8_t kBlack = 1;

[[noreturn]] void Fail(const std::string& what)
{
    throw CRdoError(CRdoError::Code::WriteFailed, "SaveAs", "compound file: " + what);
}

uint64_t CeilDiv(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// The format's order of sibling names (invariant 5); names are ASCII, so upper-casing is ASCII's.
int CompareNames(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const char16_t x = Upper(a[i]), y = Upper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Where everything goes, for one sector size (invariants 1-3).
struct Layout
{
    uint32_t sectorShift = 9;
    uint64_t sectorSize = 512;
    std::vector<uint64_t> start; // per entry: first sector, first mini sector, or kEndOfChain
    std::vector<bool> inMini;
    uint64_t miniSectors = 0;
    uint64_t miniStreamStart = 0, miniStreamSectors = 0;
    uint64_t miniFatStart = 0, miniFatSectors = 0;
    uint64_t dirStart = 0, dirSectors = 0;
    uint64_t fatStart = 0, fatSectors = 0;
    uint64_t difatStart = 0, difatSectors = 0;
    uint64_t fileSize = 0;
};

// Balanced tree over sorted[lo, hi); returns the id of its top.
uint32_t BuildTree(const std::vector<uint32_t>& sorted, size_t lo, size_t hi, std::vector<uint32_t>& left,
                   std::vector<uint32_t>& right)
{
    if (lo >= hi)
        return kNoStream;
    const size_t mid = lo + (hi - lo) / 2;
    const uint32_t id = sorted[mid];
    left[id] = BuildTree(sorted, lo, mid, left, right);
    right[id] = BuildTree(sorted, mid + 1, hi, left, right);
    return id;
}

// A directory entry, [MS-CFB] 2.6: 128 bytes in on-disk order; every integer little-endian.
struct DirectoryEntry
{
    std::u16string name;               // 0x00 name (64): UTF-16LE, at most 31 units plus a terminator
    uint16_t nameBytes = 0;            // 0x40 name length (2): in bytes, the terminator included; 0 if unused
    uint8_t type = 0;                  // 0x42 object type (1): 0 unused, 1 storage, 2 stream, 5 root
    uint8_t colour = 0;                // 0x43 colour flag (1): 0 red, 1 black
    uint32_t leftId = kNoStream;       // 0x44 left sibling id (4)
    uint32_t rightId = kNoStream;      // 0x48 right sibling id (4)
    uint32_t childId = kNoStream;      // 0x4C child id (4): the top of a storage's children
    std::array<uint8_t, 16> classId{}; // 0x50 CLSID (16): of a storage or the root; zero for a stream
    uint32_t stateBits = 0;            // 0x60 state bits (4): the application's; we write 0
    uint64_t creationTime = 0;         // 0x64 creation time (8): FILETIME; 0, readers do not need it
    uint64_t modifiedTime = 0;         // 0x6C modification time (8): FILETIME; 0 likewise
    uint32_t startSector = 0;          // 0x74 starting sector (4): of the stream (the root: the mini stream)
    uint64_t size = 0;                 // 0x78 stream size (8)

    void EncodeTo(char* p) const
    {
        LittleEndianCursor<char> out(p);
        for (char16_t c : name)
            out.Put16(uint16_t(c));
        LittleEndianCursor<char> after(p + 64);
        after.Put16(nameBytes);
        after.Put8(type);
        after.Put8(colour);
        after.Put32(leftId);
        after.Put32(rightId);
        after.Put32(childId);
        after.PutBytes(classId);
        after.Put32(stateBits);
        after.Put64(creationTime);
        after.Put64(modifiedTime);
        after.Put32(startSector);
        after.Put64(size);
    }
};

} // namespace

CCompoundFileWriter::CCompoundFileWriter(const uint8_t* rootClassId)
{
    if (rootClassId)
        std::memcpy(m_classId, rootClassId, 16);
    Entry root;
    root.name = u"Root Entry";
    root.type = kTypeRoot;
    m_entries.push_back(std::move(root));
}

uint32_t CCompoundFileWriter::Add(uint32_t parent, std::string_view name, uint8_t type, std::string_view data)
{
    if (parent >= m_entries.size() || m_entries[parent].type == kTypeStream)
        Fail("entry " + std::to_string(parent) + " is no storage");
    if (name.empty() || name.size() > 31)
        Fail("name \"" + std::string(name) + "\" is not 1 to 31 characters long");
    for (char c : name)
        if (c < 0x20 || c > 0x7E || c == '/' || c == '\\' || c == ':' || c == '!')
            Fail("name \"" + std::string(name) + "\" has a character that a compound file cannot hold");
    if (m_entries.size() >= kMaxRegSect)
        Fail("too many entries");
    Entry e;
    e.name.assign(name.begin(), name.end());
    e.type = type;
    e.data = data;
    e.size = data.size();
    const uint32_t id = uint32_t(m_entries.size());
    m_entries.push_back(std::move(e));
    m_entries[parent].children.push_back(id);
    return id;
}

uint32_t CCompoundFileWriter::AddStorage(uint32_t parent, std::string_view name)
{
    return Add(parent, name, kTypeStorage, {});
}

void CCompoundFileWriter::AddStream(uint32_t parent, std::string_view name, std::string bytes)
{
    m_owned.push_back(std::move(bytes));
    Add(parent, name, kTypeStream, m_owned.back());
}

void CCompoundFileWriter::AddStreamView(uint32_t parent, std::string_view name, std::string_view bytes)
{
    Add(parent, name, kTypeStream, bytes);
}

uint64_t CCompoundFileWriter::AddUtf16StreamView(uint32_t parent, std::string_view name,
                                                 std::string_view utf8)
{
    const uint32_t id = Add(parent, name, kTypeStream, utf8);
    m_entries[id].utf16 = true;
    m_entries[id].size = 2 * uint64_t(Utf16Length(utf8));
    return m_entries[id].size;
}

namespace
{

Layout PlanLayout(const std::vector<uint64_t>& streams, const std::vector<uint8_t>& types,
                  uint32_t sectorShift)
{
    Layout l;
    l.sectorShift = sectorShift;
    l.sectorSize = uint64_t(1) << sectorShift;
    const size_t n = streams.size();
    l.start.assign(n, kEndOfChain);
    l.inMini.assign(n, false);
    uint64_t sector = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const uint64_t size = streams[i];
        if (types[i] != kTypeStream || size == 0)
            continue;
        if (size < kMiniCutoff)
        {
            l.inMini[i] = true;
            l.start[i] = l.miniSectors;
            l.miniSectors += CeilDiv(size, kMiniSector);
        }
        else
        {
            l.start[i] = sector;
            sector += CeilDiv(size, l.sectorSize);
        }
    }
    if (l.miniSectors >= kMaxRegSect)
        Fail("more mini sectors than a compound file can number");
    const uint64_t perSector = l.sectorSize / 4;
    l.miniStreamStart = sector;
    l.miniStreamSectors = CeilDiv(l.miniSectors * kMiniSector, l.sectorSize);
    sector += l.miniStreamSectors;
    l.miniFatStart = sector;
    l.miniFatSectors = CeilDiv(l.miniSectors, perSector);
    sector += l.miniFatSectors;
    l.dirStart = sector;
    l.dirSectors = CeilDiv(n * 128, l.sectorSize);
    sector += l.dirSectors;
    // The FAT covers every sector, its own and the DIFAT's too: grow both until they cover themselves.
    uint64_t fat = 0, difat = 0;
    while (true)
    {
        const uint64_t nextFat = CeilDiv(sector + fat + difat, perSector);
        const uint64_t nextDifat =
            nextFat > kHeaderDifatEntries ? CeilDiv(nextFat - kHeaderDifatEntries, perSector - 1) : 0;
        if (nextFat == fat && nextDifat == difat)
            break;
        fat = nextFat;
        difat = nextDifat;
    }
    l.fatStart = sector;
    l.fatSectors = fat;
    l.difatStart = sector + fat;
    l.difatSectors = difat;
    const uint64_t sectors = sector + fat + difat;
    if (sectors >= kMaxRegSect)
        Fail("more sectors than a compound file can number");
    l.fileSize = (sectors + 1) * l.sectorSize;
    return l;
}

} // namespace

void CCompoundFileWriter::WriteStream(ByteSink& sink, const Entry& e, uint64_t sectorSize)
{
    if (!e.utf16)
        sink.Write(e.data);
    else
    {
        // Encoded a piece at a time; pieces end between characters, so each encodes as it would
        // within the whole text.
        constexpr size_t kPieceBytes = size_t(1) << 20;
        std::string units;
        uint64_t written = 0;
        for (std::string_view text = e.data; !text.empty();)
        {
            std::string_view piece = Utf8PrefixBytes(text, kPieceBytes);
            if (piece.empty())
                piece = text.substr(0, std::min(text.size(), kPieceBytes));
            text.remove_prefix(piece.size());
            units.resize(2 * piece.size());
            units.resize(WriteUtf16Le(piece, reinterpret_cast<uint8_t*>(units.data())));
            sink.Write(units);
            written += units.size();
        }
        // The layout placed everything after this stream by the size it was measured at: any other size
        // would shift the rest of the file, so the file is given up rather than written wrong.
        if (written != e.size)
            Fail("a text stream came out at " + std::to_string(written) + " bytes instead of " +
                 std::to_string(e.size));
    }
    // The rest of the last sector is zeros.
    static const char kZeros[4096] = {};
    if (const uint64_t rest = e.size % sectorSize)
        sink.Write(std::string_view(kZeros, sectorSize - rest));
}

std::string CCompoundFileWriter::Finish(Version version) const
{
    std::string out;
    FinishInto(out, version);
    return out;
}

void CCompoundFileWriter::FinishInto(std::string& out, Version version) const
{
    out.clear();
    StringSink sink(out);
    FinishTo(sink, version);
}

void CCompoundFileWriter::FinishTo(ByteSink& sink, Version version) const
{
    const size_t n = m_entries.size();
    std::vector<uint32_t> left(n, kNoStream), right(n, kNoStream), child(n, kNoStream);
    std::vector<uint64_t> streams(n); // sizes
    std::vector<uint8_t> types(n);
    uint64_t largest = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Entry& e = m_entries[i];
        streams[i] = e.size;
        types[i] = e.type;
        largest = std::max<uint64_t>(largest, e.size);
        if (e.children.empty())
            continue;
        std::vector<uint32_t> sorted = e.children;
        std::sort(sorted.begin(), sorted.end(),
                  [&](uint32_t a, uint32_t b)
                  { return CompareNames(m_entries[a].name, m_entries[b].name) < 0; });
        for (size_t k = 1; k < sorted.size(); ++k)
            if (CompareNames(m_entries[sorted[k - 1]].name, m_entries[sorted[k]].name) == 0)
                Fail("two entries named \"" +
                     std::string(m_entries[sorted[k]].name.begin(), m_entries[sorted[k]].name.end()) +
                     "\" in one storage");
        child[i] = BuildTree(sorted, 0, sorted.size(), left, right);
    }

    Layout l;
    if (version == Version::V4)
        l = PlanLayout(streams, types, 12);
    else
    {
        l = PlanLayout(streams, types, 9);
        const bool tooBig = l.fileSize >= kVersion3Limit || largest > 0xFFFFFFFFu;
        if (tooBig && version == Version::Auto)
            l = PlanLayout(streams, types, 12);
        else if (largest > 0xFFFFFFFFu)
            Fail("a stream of 4 GiB or more needs version 4");
    }
    const bool v4 = l.sectorShift == 12;
    const uint64_t ss = l.sectorSize;

    // The header and everything from the mini stream on are built here; the big streams between them
    // go to the sink straight from their owners (invariant 2 puts them in one run before the rest).
    std::string head(ss, '\0');
    std::string tail((l.fileSize / ss - 1 - l.miniStreamStart) * ss, '\0');
    const auto sectorAt = [&](uint64_t s) { return tail.data() + (s - l.miniStreamStart) * ss; };

    CompoundFileHeader header;
    header.majorVersion = v4 ? 4 : 3;
    header.sectorShift = uint16_t(l.sectorShift);
    header.directorySectors = v4 ? uint32_t(l.dirSectors) : 0;
    header.fatSectors = uint32_t(l.fatSectors);
    header.firstDirectorySector = uint32_t(l.dirStart);
    header.miniStreamCutoff = uint32_t(kMiniCutoff);
    header.firstMiniFatSector = l.miniFatSectors ? uint32_t(l.miniFatStart) : kEndOfChain;
    header.miniFatSectors = uint32_t(l.miniFatSectors);
    header.firstDifatSector = l.difatSectors ? uint32_t(l.difatStart) : kEndOfChain;
    header.difatSectors = uint32_t(l.difatSectors);
    for (uint32_t k = 0; k < kHeaderDifatEntries; ++k)
        header.difat[k] = k < l.fatSectors ? uint32_t(l.fatStart + k) : kFreeSect;
    header.EncodeTo(head.data());

    // Stream contents, the FAT and the mini FAT (invariants 2-4, 6).
    char* fat = sectorAt(l.fatStart);
    std::memset(fat, 0xFF, l.fatSectors * ss);
    char* miniFat = sectorAt(l.miniFatStart);
    std::memset(miniFat, 0xFF, l.miniFatSectors * ss);
    const auto chain = [](char* table, uint64_t first, uint64_t count)
    {
        for (uint64_t k = 0; k < count; ++k)
            Put32(table + 4 * (first + k), k + 1 < count ? uint32_t(first + k + 1) : kEndOfChain);
    };
    char* miniStream = sectorAt(l.miniStreamStart);
    for (size_t i = 0; i < n; ++i)
    {
        if (l.start[i] == kEndOfChain)
            continue;
        const Entry& e = m_entries[i];
        if (l.inMini[i])
        {
            char* at = miniStream + l.start[i] * kMiniSector;
            if (e.utf16)
                WriteUtf16Le(e.data, reinterpret_cast<uint8_t*>(at));
            else
                std::memcpy(at, e.data.data(), e.data.size());
            chain(miniFat, l.start[i], CeilDiv(e.size, kMiniSector));
        }
        else
            chain(fat, l.start[i], CeilDiv(e.size, ss));
    }
    chain(fat, l.miniStreamStart, l.miniStreamSectors);
    chain(fat, l.miniFatStart, l.miniFatSectors);
    chain(fat, l.dirStart, l.dirSectors);
    for (uint64_t k = 0; k < l.fatSectors; ++k)
        Put32(fat + 4 * (l.fatStart + k), kFatSect);
    for (uint64_t k = 0; k < l.difatSectors; ++k)
        Put32(fat + 4 * (l.difatStart + k), kDifSect);

    // DIFAT sectors: FAT sector numbers past the header's 109, the last slot links to the next sector.
    const uint64_t perDifat = ss / 4 - 1;
    for (uint64_t d = 0; d < l.difatSectors; ++d)
    {
        char* p = sectorAt(l.difatStart + d);
        for (uint64_t k = 0; k < perDifat; ++k)
        {
            const uint64_t index = kHeaderDifatEntries + d * perDifat + k;
            Put32(p + 4 * k, index < l.fatSectors ? uint32_t(l.fatStart + index) : kFreeSect);
        }
        Put32(p + 4 * perDifat, d + 1 < l.difatSectors ? uint32_t(l.difatStart + d + 1) : kEndOfChain);
    }

    // The directory: entry i at slot i; the root's stream is the mini stream; every slot past the
    // entries is an unused entry with no links.
    char* dir = sectorAt(l.dirStart);
    for (size_t i = 0; i < n; ++i)
    {
        const Entry& e = m_entries[i];
        DirectoryEntry d;
        d.name = e.name;
        d.nameBytes = uint16_t((e.name.size() + 1) * 2);
        d.type = e.type;
        d.colour = kBlack;
        if (e.type == kTypeRoot)
        {
            d.childId = child[i];
            std::memcpy(d.classId.data(), m_classId, 16);
            d.startSector = l.miniSectors ? uint32_t(l.miniStreamStart) : kEndOfChain;
            d.size = l.miniSectors * kMiniSector;
        }
        else
        {
            d.leftId = left[i];
            d.rightId = right[i];
            if (e.type == kTypeStorage)
                d.childId = child[i];
            else
            {
                d.startSector = uint32_t(l.start[i]);
                d.size = e.size;
            }
        }
        d.EncodeTo(dir + 128 * i);
    }
    for (size_t slot = n; slot < l.dirSectors * ss / 128; ++slot)
        DirectoryEntry{}.EncodeTo(dir + 128 * slot);

    sink.Write(head);
    for (size_t i = 0; i < n; ++i)
        if (l.start[i] != kEndOfChain && !l.inMini[i])
            WriteStream(sink, m_entries[i], ss);
    sink.Write(tail);
}

} // namespace velquin
