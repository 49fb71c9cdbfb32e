// The cut a store save runs ahead of its workers gives the same messages, with the same kept From_ lines
// in each, as the cut on the caller's thread, whatever the batch size and however far it may run ahead;
// a caller that stops early ends it; a file that cannot be opened or holds no message start says so.
#include "output/MboxCutAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace velquin
{
namespace
{

namespace fs = std::filesystem;

// A mailbox of count messages; every seventh keeps a From_-like line before a header, which is no
// separator, so the cut names it in that message.
std::string Mailbox(size_t count)
{
    std::string box;
    for (size_t i = 0; i < count; ++i)
    {
        box +=
            "From sender@example.org Mon Jun  3 12:50:27 1996\nSubject: " + std::to_string(i) + "\n\nbody\n";
        if (i % 7 == 3)
            box += "From Bob Smith Tue, 5 Mar 2024 10:00:00\nSubject: quoted\n\nmore\n";
        box += "\n";
    }
    return box;
}

class TempFile
{
public:
    explicit TempFile(const std::string& bytes)
        : m_path(fs::temp_directory_path() / ("cut-ahead-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(reinterpret_cast<uintptr_t>(this))))
    {
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~TempFile() { fs::remove(m_path); }
    std::string Path() const { return m_path.string(); }

private:
    fs::path m_path;
};

std::vector<MessageToSave> CutAll(MboxCutAhead& cut)
{
    std::vector<MessageToSave> all;
    MessageToSave extent;
    while (cut.Next(extent))
        all.push_back(extent);
    EXPECT_FALSE(cut.Next(extent)) << "the end stays the end";
    return all;
}

TEST(MboxCutAhead, AheadGivesWhatTheInlineCutGives)
{
    const TempFile box(Mailbox(1000));
    MboxCutAhead inlineCut(box.Path(), {}, MboxCutAhead::Where::Inline);
    const std::vector<MessageToSave> expected = CutAll(inlineCut);
    ASSERT_EQ(expected.size(), 1000u);
    size_t repaired = 0;
    for (const MessageToSave& extent : expected)
        repaired += extent.arrRepairs.size();
    EXPECT_EQ(repaired, 143u); // messages 3, 10, 17 ... 997
    EXPECT_EQ(inlineCut.Ended().nExtents, 1000u);
    EXPECT_EQ(inlineCut.Ended().nBytesRead, int64_t(fs::file_size(box.Path())));

    struct Case
    {
        size_t batch;
        size_t maxBatches;
    };
    for (const Case& c : {Case{1, 1}, Case{7, 2}, Case{512, 32}, Case{5000, 1}})
    {
        SCOPED_TRACE("batch " + std::to_string(c.batch) + ", at most " + std::to_string(c.maxBatches));
        MboxCutAhead ahead(box.Path(), {}, MboxCutAhead::Where::OwnThread, c.batch, c.maxBatches);
        const std::vector<MessageToSave> got = CutAll(ahead);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].nStart, expected[i].nStart) << i;
            EXPECT_EQ(got[i].nLength, expected[i].nLength) << i;
            EXPECT_EQ(got[i].strSourceFile, box.Path()) << i;
            ASSERT_EQ(got[i].arrRepairs.size(), expected[i].arrRepairs.size()) << i;
            for (size_t r = 0; r < got[i].arrRepairs.size(); ++r)
                EXPECT_EQ(got[i].arrRepairs[r].nOffset, expected[i].arrRepairs[r].nOffset) << i;
        }
        EXPECT_EQ(ahead.Ended().nExtents, 1000u);
        EXPECT_EQ(ahead.Ended().error.code, MboxSplitter::ErrorCode::None);
    }
}

TEST(MboxCutAhead, EndsTheCutWhenTheCallerStopsEarly)
{
    const TempFile box(Mailbox(5000));
    for (size_t taken : {0u, 1u, 3u, 700u})
    {
        MboxCutAhead ahead(box.Path(), {}, MboxCutAhead::Where::OwnThread, 2, 1);
        MessageToSave extent;
        for (size_t i = 0; i < taken; ++i)
            ASSERT_TRUE(ahead.Next(extent));
        // Leaving the scope with the thread waiting for room must neither hang nor leak.
    }
}

TEST(MboxCutAhead, SaysWhatItMet)
{
    const TempFile noStart("just some text\nwithout a message start\n");
    const std::atomic<bool> stopped{true};
    MboxSplitOptions stopOptions;
    stopOptions.pStop = &stopped;
    for (MboxCutAhead::Where where : {MboxCutAhead::Where::Inline, MboxCutAhead::Where::OwnThread})
    {
        MboxCutAhead missing("/nonexistent/mailbox", {}, where);
        EXPECT_TRUE(CutAll(missing).empty());
        EXPECT_EQ(missing.Ended().error.code, MboxSplitter::ErrorCode::OpenFailed);

        MboxCutAhead text(noStart.Path(), {}, where);
        EXPECT_TRUE(CutAll(text).empty());
        EXPECT_EQ(text.Ended().error.code, MboxSplitter::ErrorCode::None);
        EXPECT_GT(text.Ended().nBytesRead, 0);
        EXPECT_FALSE(text.Ended().bStopped);

        const TempFile box(Mailbox(10));
        MboxCutAhead stop(box.Path(), stopOptions, where);
        EXPECT_TRUE(CutAll(stop).empty());
        EXPECT_TRUE(stop.Ended().bStopped);
    }
}

} // namespace
} // namespace velquin
