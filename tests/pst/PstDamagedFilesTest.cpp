// Damaged PSTs are refused as damaged, with a message that names the structure, where it is, the value found
// and the value expected. Each case damages one structure of a small file our writer made.
#include "pst/CPstFileReader.h"
#include "pst/PstHeader.h"
#include "pst/PstLtpReader.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>

using namespace velquin;
using namespace velquin::test;

namespace
{

using pst::Hex;

// A file of a few blocks and nodes, small enough that both B-trees are a single leaf page, and the bytes of
// it that a case damages.
struct SmallPst
{
    std::string bytes;
    uint64_t dataBlock = 0; // a data block of 16 bytes
    uint64_t dataTree = 0;  // an XBLOCK over three data blocks
    uint64_t subnodes = 0;  // an SLBLOCK of one entry
    uint64_t wrongHeap = 0; // a heap block whose signature is not that of a heap
    uint64_t tableHeap = 0; // a heap block of a table context

    // Returns a pointer into the in-memory copy, so every edit made through it lands in the bytes
    // later written out for the case.
    uint8_t* At(uint64_t ib) { return reinterpret_cast<uint8_t*>(bytes.data()) + ib; }
    // Decodes the first PstHeader::kSize bytes as they stand now, so it sees any damage done
    // earlier.
    PstHeader Header() const
    {
        std::array<uint8_t, PstHeader::kSize> h{};
        std::memcpy(h.data(), bytes.data(), h.size());
        return PstHeader::Decode(h);
    }
    // Decodes, edits and re-encodes the header over the start of the bytes, so a case can change
    // one header field by name instead of by offset.
    void EditHeader(const std::function<void(PstHeader&)>& edit)
    {
        PstHeader h = Header();
        edit(h);
        const auto encoded = h.Encode();
        std::memcpy(bytes.data(), encoded.data(), encoded.size());
    }
    // Both root offsets come from the current header; in this small file each root is also the
    // only page of its tree.
    uint64_t NodeRoot() const { return Header().nodeBTree.ib; }
    uint64_t BlockRoot() const { return Header().blockBTree.ib; }
    // Where the block B-tree entry of bid is, in the root page (a leaf here).
    uint8_t* BlockEntryAt(uint64_t bid)
    {
        // Scans the leaf's entries from the page start, each info.entrySize wide; a missing bid
        // throws logic_error, which is not a PstReadError, so it fails the test instead of passing
        // as a read error.
        const PstBTreePageInfo info = PstBTreePageInfo::Read(At(BlockRoot() + PstBTreePageInfo::kOffset));
        for (size_t i = 0; i < info.count; ++i)
            if (PstBbtEntry::Read(At(BlockRoot() + i * info.entrySize)).block.bid == bid)
                return At(BlockRoot() + i * info.entrySize);
        throw std::logic_error("no block " + Hex(bid));
    }
    PstBbtEntry BlockEntry(uint64_t bid) { return PstBbtEntry::Read(BlockEntryAt(bid)); }
    void EditBlockEntry(uint64_t bid, const std::function<void(PstBbtEntry&)>& edit)
    {
        PstBbtEntry e = BlockEntry(bid);
        edit(e);
        e.Write(BlockEntryAt(bid));
        // The edited entry changes the page bytes, so the page CRC is made to match again;
        // otherwise the reader would stop at the page checksum before it reached the edited entry.
        ResealPage(BlockRoot());
    }
    // Follows the block B-tree entry's current offset, so after an edit of that offset it points
    // to the new place.
    uint8_t* BlockData(uint64_t bid) { return At(BlockEntry(bid).block.ib); }
    // The page's CRC made to match its bytes again, so that the damage inside is what the reader meets.
    void ResealPage(uint64_t ib)
    {
        PstPageTrailer t = PstPageTrailer::Read(At(ib + PstPageTrailer::kOffset));
        // The CRC covers the page bytes before the trailer, so changes to the trailer itself, such
        // as its type bytes, need no reseal.
        t.crc = pst::ComputeCrc(0, {At(ib), PstPageTrailer::kOffset});
        t.Write(At(ib + PstPageTrailer::kOffset));
    }
    // PageCrc and StoredPageCrc let a case build its expected message from the values the reader
    // will find after the damage.
    uint32_t PageCrc(uint64_t ib) { return pst::ComputeCrc(0, {At(ib), PstPageTrailer::kOffset}); }
    uint32_t StoredPageCrc(uint64_t ib) { return PstPageTrailer::Read(At(ib + PstPageTrailer::kOffset)).crc; }
    uint64_t TrailerOf(const PstBbtEntry& e)
    {
        // A block's bytes plus its trailer are rounded up to the block alignment, and the trailer
        // takes the last kBlockTrailerSize bytes of that span.
        return e.block.ib + pst::AlignUp(e.size + pst::kBlockTrailerSize, pst::kBlockAlign) -
               pst::kBlockTrailerSize;
    }
    void ResealBlock(uint64_t bid)
    {
        const PstBbtEntry e = BlockEntry(bid);
        PstBlockTrailer t = PstBlockTrailer::Read(At(TrailerOf(e)));
        // The block CRC covers only e.size data bytes, read from the block B-tree entry, not from
        // the trailer.
        t.crc = pst::ComputeCrc(0, {At(e.block.ib), e.size});
        t.Write(At(TrailerOf(e)));
    }
};

// Writes the file once through the writer, then keeps its bytes so each case can damage its own
// copy.
SmallPst WriteSmallPst(const std::filesystem::path& path)
{
    SmallPst pst;
    CPstNdbWriter w(false);
    w.Create(path);
    const std::vector<uint8_t> text(16, 'a');
    pst.dataBlock = w.WriteBlock(text);
    // Two full blocks plus 100 bytes need three data blocks, so WriteData builds the XBLOCK
    // described at dataTree.
    pst.dataTree = w.WriteData(std::vector<uint8_t>(2 * pst::kMaxBlockData + 100, 'b'));
    pst.subnodes = w.WriteSubnodeTree({{0x3F, pst.dataBlock, 0}});
    // ibHnpm (2), bSig (1), bClientSig (1), hidUserRoot (4), rgbFillLevel (4)
    pst.wrongHeap = w.WriteBlock(std::vector<uint8_t>{0x0C, 0x00, 0xAB, 0xBC, 0, 0, 0, 0, 0, 0, 0, 0});
    // The heap signature here is 0xEC, the one the wrongHeap message expects, while the client
    // signature is 0x7C, which the cases below name a table context.
    pst.tableHeap = w.WriteBlock(std::vector<uint8_t>{0x0C, 0x00, 0xEC, 0x7C, 0, 0, 0, 0, 0, 0, 0, 0});
    // Nodes point to the data block, its subnodes and the data tree, so walking the node B-tree
    // meets the blocks a case damages.
    w.AddNode(pst::kNidMessageStore, pst.dataBlock, pst.subnodes, 0);
    w.AddNode(pst::kNidNameToIdMap, pst.dataTree, 0, 0);
    w.Commit();
    // The committed file is read back so cases work on the same bytes the reader would see.
    pst.bytes = ReadFileText(path);
    return pst;
}

} // namespace

TEST(PstDamagedFiles, MessagesNameWhatWasFoundAndWhatWasExpected)
{
    using Kind = PstReadError::Kind;
    struct Case
    {
        const char* id;
        // Damages the file and returns the text the reader's message must hold.
        std::function<std::string(SmallPst&)> damage;
        // What is read of the damaged file after opening it (nothing: the opening itself fails).
        std::function<void(CPstFileReader&, const SmallPst&)> read;
        // Most cases expect Damaged; cases for a foreign or newer file override it.
        Kind kind = Kind::Damaged;
    };
    // Each reader touches one damaged structure after opening; a case with no reader expects the
    // constructor itself to throw.
    const auto nodes = [](CPstFileReader& r, const SmallPst&) { r.ForEachNode([](const auto&) {}); };
    const auto dataBlock = [](CPstFileReader& r, const SmallPst& p) { r.ReadBlock(p.dataBlock); };
    const auto dataTree = [](CPstFileReader& r, const SmallPst& p) { r.ReadData(p.dataTree); };
    const auto subnodes = [](CPstFileReader& r, const SmallPst& p) { r.ReadSubnodes(p.subnodes); };
    // For heap blocks written wrong on purpose: the bytes stay as they are and only the expected
    // text is returned.
    const auto noDamage = [](std::string text) { return [text](SmallPst&) { return text; }; };
    const Case cases[] = {
        {"header checksum",
         [](SmallPst& p)
         {
             // Flips bits in a header byte without fixing the checksums; the expected text is
             // rebuilt from ReadChecksums so it holds the exact stored and computed values.
             p.bytes[0x30] ^= 0x5A;
             std::array<uint8_t, PstHeader::kSize> h{};
             std::memcpy(h.data(), p.bytes.data(), h.size());
             const PstHeader::Checksums c = PstHeader::ReadChecksums(h);
             return "the header checksum does not match: dwCRCPartial stored " + Hex(c.storedPartial) +
                    ", computed " + Hex(c.computedPartial) + "; dwCRCFull stored " + Hex(c.storedFull) +
                    ", computed " + Hex(c.computedFull);
         },
         {}},
        {"too short for a header",
         [](SmallPst& p)
         {
             // 100 bytes is shorter than a header, which the message gives as 564 bytes.
             p.bytes.resize(100);
             return "the file is too short for a PST header (100 bytes, a header takes 564)";
         },
         {},
         Kind::NotPst},
        {"no magic",
         [](SmallPst& p)
         {
             // The first four bytes become "keep", and the message must show those bytes beside
             // the expected magic.
             p.bytes.replace(0, 4, "keep");
             return "no PST header (\"!BDN\") at offset 0: it starts with 6b 65 65 70, expected 21 42 44 4e";
         },
         {},
         Kind::NotPst},
        {"format version",
         [](SmallPst& p)
         {
             p.EditHeader([](PstHeader& h) { h.version = 30; });
             return "PST format version 30 is not supported (expected 23, the Unicode format)";
         },
         {},
         Kind::Unsupported},
        {"encryption",
         [](SmallPst& p)
         {
             p.EditHeader([](PstHeader& h) { h.cryptMethod = 0x10; });
             return "the file uses an unknown encryption (bCryptMethod 0x10; expected 0, none, or 1, "
                    "permutation)";
         },
         {},
         Kind::Unsupported},
        {"page type",
         [](SmallPst& p)
         {
             // Gives the block B-tree root the node B-tree's page type in both trailer type bytes;
             // the trailer lies outside the page CRC, so no reseal is needed.
             p.At(p.BlockRoot() + PstPageTrailer::kOffset)[0] = pst::kPageNBT;
             p.At(p.BlockRoot() + PstPageTrailer::kOffset)[1] = pst::kPageNBT;
             return "B-tree page at " + Hex(p.BlockRoot()) + " has type 0x81, expected 0x80 (block B-tree)";
         },
         {}},
        {"page checksum",
         [](SmallPst& p)
         {
             // Changes a byte inside the node root without resealing; the expected CRC is computed
             // after the change.
             p.At(p.NodeRoot())[3] ^= 0x5A;
             return "B-tree page at " + Hex(p.NodeRoot()) + " fails its checksum: stored " +
                    Hex(p.StoredPageCrc(p.NodeRoot())) + ", computed " + Hex(p.PageCrc(p.NodeRoot()));
         },
         {}},
        {"page id",
         [](SmallPst& p)
         {
             uint8_t* trailer = p.At(p.NodeRoot() + PstPageTrailer::kOffset);
             PstPageTrailer t = PstPageTrailer::Read(trailer);
             // Post-increment: bid keeps the page's true id while the trailer is written with bid
             // + 1.
             const uint64_t bid = t.bid++;
             t.Write(trailer);
             return "B-tree page at " + Hex(p.NodeRoot()) + " is not page " + Hex(bid) +
                    ": its trailer names page " + Hex(bid + 1);
         },
         {}},
        {"page entry count",
         [](SmallPst& p)
         {
             p.At(p.NodeRoot() + PstBTreePageInfo::kOffset)[0] = 40; // cEnt
             // Resealed so that the entry count, not the checksum, is what fails.
             p.ResealPage(p.NodeRoot());
             return "B-tree page at " + Hex(p.NodeRoot()) + " has entry count 40, at most 15 fit";
         },
         {}},
        {"node entries narrower than a node's entry",
         [](SmallPst& p)
         {
             uint8_t* info = p.At(p.NodeRoot() + PstBTreePageInfo::kOffset);
             // 244 entries of 2 bytes fill the page's 488, and the last one's node entry would end past it.
             info[0] = 244; // cEnt
             info[2] = 2;   // cbEnt
             p.ResealPage(p.NodeRoot());
             return "B-tree page at " + Hex(p.NodeRoot()) + " has entries of 2 bytes, expected at least 32";
         },
         nodes},
        {"block past the end of the file",
         [](SmallPst& p)
         {
             // An offset 0x1000 bytes beyond the end of the file, whatever its size.
             const uint64_t ib = p.bytes.size() + 0x1000;
             p.EditBlockEntry(p.dataBlock, [ib](PstBbtEntry& e) { e.block.ib = ib; });
             return "a reference points past the end of the file (offset " + Hex(ib) +
                    ", 64 bytes; the file has " + std::to_string(p.bytes.size()) + ")";
         },
         dataBlock},
        {"block size",
         [](SmallPst& p)
         {
             p.EditBlockEntry(p.dataBlock, [](PstBbtEntry& e) { e.size = 9000; });
             return "block " + Hex(p.dataBlock) + " claims 9000 bytes, at most 8176 fit in a block";
         },
         dataBlock},
        {"block trailer",
         [](SmallPst& p)
         {
             const PstBbtEntry e = p.BlockEntry(p.dataBlock);
             PstBlockTrailer t = PstBlockTrailer::Read(p.At(p.TrailerOf(e)));
             // The trailer now disagrees with the block B-tree, which still gives 16 bytes; the
             // data CRC is unchanged because it does not cover the trailer.
             t.size = 17;
             t.Write(p.At(p.TrailerOf(e)));
             return "block " + Hex(p.dataBlock) + " at " + Hex(e.block.ib) +
                    " has a wrong trailer: it gives 17 bytes and block " + Hex(p.dataBlock) +
                    ", the block B-tree 16 bytes and block " + Hex(p.dataBlock);
         },
         dataBlock},
        {"block checksum",
         [](SmallPst& p)
         {
             const PstBbtEntry e = p.BlockEntry(p.dataBlock);
             // Data is changed and not resealed, so the stored CRC no longer matches; the expected
             // computed value is taken from the damaged bytes.
             p.BlockData(p.dataBlock)[0] ^= 0x5A;
             const uint32_t stored = PstBlockTrailer::Read(p.At(p.TrailerOf(e))).crc;
             const uint32_t computed = pst::ComputeCrc(0, {p.BlockData(p.dataBlock), e.size});
             return "block " + Hex(p.dataBlock) + " at " + Hex(e.block.ib) + " fails its checksum: stored " +
                    Hex(stored) + ", computed " + Hex(computed);
         },
         dataBlock},
        {"data tree kind",
         [](SmallPst& p)
         {
             p.BlockData(p.dataTree)[0] = 0x05; // btype
             // Resealed so that the btype check, not the block checksum, fails.
             p.ResealBlock(p.dataTree);
             return "block " + Hex(p.dataTree) +
                    " is not a data tree: it has btype 0x5 and level 1, expected btype 0x1 and level 1 or 2";
         },
         dataTree},
        {"data tree entry count",
         [](SmallPst& p)
         {
             Put16(p.BlockData(p.dataTree) + 2, 2000); // cEnt
             p.ResealBlock(p.dataTree);
             return "data tree " + Hex(p.dataTree) + " has entry count 2000, at most 3 fit in its 32 bytes";
         },
         dataTree},
        {"data tree over a tree",
         [](SmallPst& p)
         {
             // The XBLOCK's first child becomes the subnode tree, an internal block, where only
             // data blocks may stand.
             Put64(p.BlockData(p.dataTree) + PstTreeBlockHeader::kSize, p.subnodes);
             p.ResealBlock(p.dataTree);
             return "data tree " + Hex(p.dataTree) + " nests too deep: internal block " + Hex(p.subnodes) +
                    " under its XBLOCK, expected data blocks";
         },
         dataTree},
        {"subnode tree kind",
         [](SmallPst& p)
         {
             p.BlockData(p.subnodes)[1] = 3; // cLevel
             p.ResealBlock(p.subnodes);
             return "block " + Hex(p.subnodes) +
                    " is not a subnode tree: it has btype 0x2 and level 3, expected btype 0x2 and level 0 or "
                    "1";
         },
         subnodes},
        {"subnode tree entry count",
         [](SmallPst& p)
         {
             Put16(p.BlockData(p.subnodes) + 2, 5); // cEnt
             p.ResealBlock(p.subnodes);
             return "subnode tree " + Hex(p.subnodes) + " has entry count 5, at most 1 fit in its 32 bytes";
         },
         subnodes},
        {"heap signature",
         [](SmallPst& p)
         {
             // No damage: wrongHeap was written with a wrong signature, and reading it as a
             // property context must fail.
             return "a node's heap has no heap header: signature 0xab, expected 0xec, in node data " +
                    Hex(p.wrongHeap);
         },
         [](CPstFileReader& r, const SmallPst& p) { ReadPropertyContext(r, p.wrongHeap, 0); }},
        {"heap of a table read as properties",
         noDamage("a node's heap is of another kind than expected: client signature 0x7c (a table context), "
                  "expected 0xbc (a property context)"),
         [](CPstFileReader& r, const SmallPst& p) { ReadPropertyContext(r, p.tableHeap, 0); }},
        {"table without its header",
         noDamage("a table context has no table header: it has 0 bytes, a header takes 22"),
         [](CPstFileReader& r, const SmallPst& p) { ReadTableContext(r, p.tableHeap, 0); }},
    };
    TempDir dir;
    // The good file is written once, and every case starts from a copy of its bytes.
    const SmallPst good = WriteSmallPst(dir / "good.pst");
    {
        // The untouched file reads whole, so each failure below is the damage's.
        CPstFileReader file(dir / "good.pst");
        file.ForEachNode([](const auto&) {});
        file.CheckBlockTree();
        EXPECT_EQ(file.ReadData(good.dataTree).size(), 2 * pst::kMaxBlockData + 100);
        EXPECT_EQ(file.ReadSubnodes(good.subnodes).size(), 1u);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // A fresh copy per case, so no damage carries over into the next case.
        SmallPst damaged = good;
        const std::string expected = c.damage(damaged);
        const std::filesystem::path path = dir / "damaged.pst";
        // Overwrites the same path each time, truncating it so that no bytes of a longer earlier
        // file remain.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged.bytes;
        try
        {
            CPstFileReader file(path);
            if (c.read)
                c.read(file, damaged);
            // Reached only when neither opening nor reading threw.
            ADD_FAILURE() << "read without complaint";
        }
        catch (const PstReadError& e)
        {
            EXPECT_EQ(e.GetKind(), c.kind) << e.what();
            // Every message must start with the file's path and ": ", and must hold the case's
            // text somewhere after it.
            EXPECT_NE(std::string(e.what()).find(path.string() + ": "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}
