// Damaged PSTs are refused as damaged, with a message that names the structure, where it is, the value found
// and the value expected. Each case damages one structure of a small file our writer made.
#include "pst/CPstFileReader.h"
#include "pst/PstHeader.h"
#include "pst/PstLtpReader.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace velquin;
using namespace velquin::test;

namespace
{

std::string Hex(uint64_t v)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(v));
    return buffer;
}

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

    uint8_t* At(uint64_t ib) { return reinterpret_cast<uint8_t*>(bytes.data()) + ib; }
    PstHeader Header() const
    {
        std::array<uint8_t, PstHeader::kSize> h{};
        std::memcpy(h.data(), bytes.data(), h.size());
        return PstHeader::Decode(h);
    }
    uint64_t NodeRoot() const { return Header().nodeBTree.ib; }
    uint64_t BlockRoot() const { return Header().blockBTree.ib; }
    // The block B-tree entry of bid, in the root page (a leaf here).
    PstBbtEntry BlockEntry(uint64_t bid)
    {
        const PstBTreePageInfo info = PstBTreePageInfo::Read(At(BlockRoot() + PstBTreePageInfo::kOffset));
        for (size_t i = 0; i < info.count; ++i)
        {
            const PstBbtEntry e = PstBbtEntry::Read(At(BlockRoot() + i * info.entrySize));
            if (e.block.bid == bid)
                return e;
        }
        ADD_FAILURE() << "no block " << bid;
        return {};
    }
    // The page's CRC made to match its bytes again, so that the damage inside is what the reader meets.
    void ResealPage(uint64_t ib)
    {
        PstPageTrailer t = PstPageTrailer::Read(At(ib + PstPageTrailer::kOffset));
        t.crc = pst::ComputeCrc(0, {At(ib), PstPageTrailer::kOffset});
        t.Write(At(ib + PstPageTrailer::kOffset));
    }
    uint32_t PageCrc(uint64_t ib) { return pst::ComputeCrc(0, {At(ib), PstPageTrailer::kOffset}); }
    uint64_t TrailerOf(const PstBbtEntry& e)
    {
        return e.block.ib + pst::AlignUp(e.size + pst::kBlockTrailerSize, pst::kBlockAlign) -
               pst::kBlockTrailerSize;
    }
    void ResealBlock(uint64_t bid)
    {
        const PstBbtEntry e = BlockEntry(bid);
        PstBlockTrailer t = PstBlockTrailer::Read(At(TrailerOf(e)));
        t.crc = pst::ComputeCrc(0, {At(e.block.ib), e.size});
        t.Write(At(TrailerOf(e)));
    }
};

SmallPst WriteSmallPst(const std::filesystem::path& path)
{
    SmallPst pst;
    CPstNdbWriter w(false);
    w.Create(path);
    const std::vector<uint8_t> text(16, 'a');
    pst.dataBlock = w.WriteBlock(text);
    pst.dataTree = w.WriteData(std::vector<uint8_t>(2 * pst::kMaxBlockData + 100, 'b'));
    pst.subnodes = w.WriteSubnodeTree({{0x3F, pst.dataBlock, 0}});
    // ibHnpm (2), bSig (1), bClientSig (1), hidUserRoot (4), rgbFillLevel (4)
    pst.wrongHeap = w.WriteBlock(std::vector<uint8_t>{0x0C, 0x00, 0xAB, 0xBC, 0, 0, 0, 0, 0, 0, 0, 0});
    pst.tableHeap = w.WriteBlock(std::vector<uint8_t>{0x0C, 0x00, 0xEC, 0x7C, 0, 0, 0, 0, 0, 0, 0, 0});
    w.AddNode(pst::kNidMessageStore, pst.dataBlock, pst.subnodes, 0);
    w.AddNode(pst::kNidNameToIdMap, pst.dataTree, 0, 0);
    w.Commit();
    pst.bytes = ReadFileText(path);
    return pst;
}

} // namespace

TEST(PstDamagedFiles, MessagesNameWhatWasFoundAndWhatWasExpected)
{
    struct Case
    {
        const char* id;
        // Damages the file and returns the text the reader's message must hold.
        std::function<std::string(SmallPst&)> damage;
        // What is read of the damaged file after opening it (nothing: the opening itself fails).
        std::function<void(CPstFileReader&, const SmallPst&)> read;
    };
    const auto nodes = [](CPstFileReader& r, const SmallPst&) { r.ForEachNode([](const auto&) {}); };
    const Case cases[] = {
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
    };
    TempDir dir;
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
        SmallPst damaged = good;
        const std::string expected = c.damage(damaged);
        const std::filesystem::path path = dir / "damaged.pst";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged.bytes;
        try
        {
            CPstFileReader file(path);
            if (c.read)
                c.read(file, damaged);
            ADD_FAILURE() << "read without complaint";
        }
        catch (const PstReadError& e)
        {
            EXPECT_EQ(e.GetKind(), PstReadError::Kind::Damaged) << e.what();
            EXPECT_NE(std::string(e.what()).find(path.string() + ": "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}
