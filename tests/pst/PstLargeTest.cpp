// A PST over 4 GiB: 64-bit offsets in block references, B-trees and maps, read back to its last message.
#include "PstReadBack.h"
#include "mapi/IMessageStore.h"
#include "pst/PstFormat.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::test;

TEST(PstWriterLarge, FileOver4GiBReadsBackToItsLastMessage)
{
    TempDir dir;
    auto path = dir.Path() / "big.pst";
    // Pseudo-random bytes from the same linear congruential step as the other tests, so every
    // attachment adds its full 40 MiB and the total passes 4 GiB.
    Bytes chunk(40u << 20);
    uint32_t x = 12345;
    for (auto& c : chunk)
    {
        x = x * 1103515245u + 12345u;
        c = static_cast<uint8_t>(x >> 16);
    }
    const size_t bigMessages = 105; // 105 x 40 MiB > 4 GiB
    {
        auto store = OpenPstStore(path, "");
        IMessageFolder* folder = store->RootFolder()->AddSubfolder("Big", "IPF.Note");
        for (size_t i = 0; i < bigMessages; ++i)
        {
            MapiMessage m;
            m.Props().SetText(PR_SUBJECT, "Big " + std::to_string(i));
            m.Props().SetText(PR_BODY, "body");
            m.AddFileAttachment("chunk.bin", chunk);
            folder->SaveMessage(m, 0);
        }
        // Saved after all the big messages, so its blocks and nodes lie past the 4 GiB mark, where
        // only 64-bit offsets reach.
        MapiMessage last;
        last.Props().SetText(PR_SUBJECT, "Last message");
        last.Props().SetText(PR_BODY, "The end");
        last.AddFileAttachment("last.txt", Bytes{'o', 'k'});
        folder->SaveMessage(last, 0);
        // The size is read before LogOff, while the store is still open.
        EXPECT_GT(store->FileSize(), 4ull << 30);
        store->LogOff();
    }
    // The structure check passes only when its whole output is exactly "OK" and a newline.
    auto check = RunCommand(Quote(Python3()) + " " + Quote(kChecker) + " " + Quote(path));
    EXPECT_EQ(check.output, "OK\n");

    auto out = dir.Path() / "readpst";
    std::filesystem::create_directories(out);
    // Without -e readpst writes one mbox per folder; the count must be 106, the 105 big messages
    // plus the last one, with none skipped.
    auto rp = RunCommand("readpst -D -r -o " + Quote(out) + " " + Quote(path));
    EXPECT_EQ(rp.status, 0) << rp.output;
    EXPECT_NE(rp.output.find(std::to_string(bigMessages + 1) + " items done, 0 items skipped"),
              std::string::npos)
        << rp.output;
    // Only the "Big" folder holds messages, so exactly one mbox is expected.
    auto mbox = FilesUnder(out, [](const auto& p) { return p.filename() == "mbox"; });
    ASSERT_EQ(mbox.size(), 1u);
    // The last message sits beyond 4 GiB; its subject and body come back.
    auto tail = RunCommand("tail -c 4000 " + Quote(mbox[0]));
    EXPECT_NE(tail.output.find("Subject: Last message"), std::string::npos);
    EXPECT_NE(tail.output.find("The end"), std::string::npos);
    std::filesystem::remove_all(out);

    // Each message holds one attachment, exported under the "1_" prefix, so 105 chunk files and
    // one last.txt are expected.
    auto pff = RunCommand("pffexport -m all -t " + Quote(dir.Path() / "pff") + " " + Quote(path));
    EXPECT_EQ(pff.status, 0) << pff.output;
    auto lastAtt =
        FilesUnder(dir.Path() / "pff.export", [](const auto& p) { return p.filename() == "1_last.txt"; });
    ASSERT_EQ(lastAtt.size(), 1u);
    EXPECT_EQ(ReadFileText(lastAtt[0]), "ok");
    auto chunks =
        FilesUnder(dir.Path() / "pff.export", [](const auto& p) { return p.filename() == "1_chunk.bin"; });
    EXPECT_EQ(chunks.size(), bigMessages);
    // The export and the PST take over 8 GB together: gone before the next test, not only at the end.
    std::filesystem::remove_all(dir.Path() / "pff.export");
    std::filesystem::remove(path);
}
