// The mbox cutter: which From_ lines cut, where extents start and end, and that every window size,
// with LF and with CR LF, gives the same extents.
#include "engine/MboxSplitter.h"

#include "engine/MboxFixtures.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace velquin;
using velquin::test::Message;
using velquin::test::Strip;
using velquin::test::ToCr;
using velquin::test::ToCrlf;

namespace
{

std::vector<long long> Starts(const std::vector<FileScanDetail>& extents)
{
    std::vector<long long> starts;
    for (const auto& e : extents)
        starts.push_back(e.nStart);
    return starts;
}

// Extents must tile the file: each one ends where the next begins, the last at the end.
void ExpectTiled(const std::vector<FileScanDetail>& extents, size_t size, const char* id)
{
    for (size_t i = 0; i < extents.size(); ++i)
    {
        long long end = extents[i].nStart + extents[i].nLength;
        long long expected = i + 1 < extents.size() ? extents[i + 1].nStart : static_cast<long long>(size);
        EXPECT_EQ(end, expected) << id << " extent " << i;
    }
}

} // namespace

// The From_ line rule on single lines: Mozilla markers, classic From_ lines with a checked date, the
// Gmail address-only form only before a header line, and body lines that must not cut.
TEST(MboxSplitterTest, SeparatorLineRule)
{
    struct Case
    {
        const char* line;
        const char* next;
        bool separator;
    } cases[] = {
        {"From - ", "", true},
        {"From -", "", true},
        {"From - Mon Jun  3 12:50:27 1996", "", true},
        {"From ", "", true},
        {"From \r", "", true},
        {"From ???@??? Mon Jan 01 00:00:00 2001", "", true},
        {"From ann@example.com Mon Jun  3 12:50:27 1996", "", true},
        {"From ann@example.com Mon Jun  3 12:50:27 1996\r", "", true},
        {"From ann@example.com Tue Jul 30 08:00 2024", "", true},
        {"From MAILER-DAEMON Sun Aug  7 11:40:37 2022 extra info", "", true},
        {"From 1844@xxx Fri Sep 26 10:18:40 +0000 2025", "", true},
        {"From ann@example.com Thu Apr 25 10:19:58 PDT 1996", "", true},
        {"From \"Ann Example\"@example.com Mon Jun  3 12:50:27 1996", "", true},
        {"From ann@example.com mon jun  3 12:50:27 1996", "", true},
        {"From 1844347792267117879@xxx", "MIME-Version: 1.0", true},
        {"From 1844347792267117879@xxx", "  indented text", false},
        {"From 1844347792267117879@xxx", "", false},
        {"From here on", "", false},
        {"From Russia with love", "", false},
        {"From time to time", "", false},
        {"From ann@example.com", "and more text", false},
        {"From ann@example.com Mon Jun 32 12:50:27 1996", "", false},
        {"From ann@example.com Mon Jun  3 25:50:27 1996", "", false},
        {"From ann@example.com Mon Jun  3 12:50:27 96", "", false},
        {"From ann@example.com Mon Foo  3 12:50:27 1996", "", false},
        {"From Mon Jun  3 12:50:27 1996", "", false},
        {"From: ann@example.com", "", false},
        {">From ann@example.com Mon Jun  3 12:50:27 1996", "", false},
        {"from - ", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MboxSplitter::IsSeparatorLine(c.line, c.next), c.separator) << c.line;
}

// Whole texts: '\x01' marks each expected message start. Each case runs with LF and with CR LF.
TEST(MboxSplitterTest, CutsAtSeparatorLinesOnly)
{
    std::string longFrom = "From ann@example.com " + std::string(1200, 'x') + " Mon Jun  3 12:50:27 1996";
    struct Case
    {
        const char* id;
        std::string marked;
    } cases[] = {
        {"dash_markers", Message("From - ", "A") + Message("From - ", "B") + Message("From - ", "C")},
        {"bom_before_first", "\x01"
                             "\xEF\xBB\xBF" +
                                 Message("From -", "A").substr(1) + Message("From -", "B")},
        {"blank_line_before_first", "\x01\n" + Message("From - ", "A").substr(1) + Message("From - ", "B")},
        {"body_line_with_dash_marker_mid_line",
         Message("From - ", "A", "text From - more text and a From Russia with love\n") +
             Message("From - ", "B")},
        {"body_from_lines_do_not_cut",
         Message(velquin::test::kMuttFrom, "A", "From here on\nFrom Russia with love\nFrom: x\n") +
             Message(velquin::test::kMuttFrom, "B")},
        {"escaped_from",
         Message(velquin::test::kMuttFrom, "A", ">From ann@example.com Mon Jun  3 12:50:27 1996\n")},
        {"gmail_without_date", Message("From 1844347792267117879@xxx", "A") + Message("From 99@xxx", "B")},
        {"overlong_from_line_is_body", Message("From - ", "A", longFrom + "\n") + Message("From - ", "B")},
        // Every separator line cuts, however near the one before: a stub, an empty message between two
        // separators (the next message must not become its body) and a separator right after another.
        {"close_separators_cut", "\x01"
                                 "From - \nshort\n" +
                                     Message("From - ", "B")},
        {"empty_message_between_separators", Message("From - ", "A") +
                                                 "\x01"
                                                 "From - Mon Jun  3 12:50:27 1996\n\n" +
                                                 Message("From - ", "C")},
        {"separator_right_after_another", "\x01"
                                          "From - \n" +
                                              Message(velquin::test::kMuttFrom, "A")},
        {"no_trailing_newline", Message("From - ", "A") + Message("From - ", "B", "end").substr(0, 150)},
    };
    for (const auto& c : cases)
    {
        for (const char* ends : {"lf", "crlf", "cr"})
        {
            const std::string e = ends;
            auto m = Strip(e == "crlf" ? ToCrlf(c.marked) : e == "cr" ? ToCr(c.marked) : c.marked);
            auto extents = MboxSplitter::SplitMemory(m.text);
            std::string id = std::string(c.id) + " " + ends;
            EXPECT_EQ(Starts(extents), m.starts) << id;
            ExpectTiled(extents, m.text.size(), id.c_str());
        }
    }
}

// A line that looks like a message start but is not one stays in its message and is reported with its
// offset and why; body lines that merely begin with "From " are not reported. The same with every line
// end and window size.
TEST(MboxSplitterTest, LinesKeptInTheirMessageAreReported)
{
    struct Case
    {
        const char* id;
        std::string marked;
        std::vector<std::string> rejected; // the lines kept in their message
    } cases[] = {
        {"date_in_another_form",
         Message(velquin::test::kMuttFrom, "A") +
             "From bob@example.org 2024-03-05 10:00\nFrom: bob@example.org\nSubject: B\n\nbody\n",
         {"From bob@example.org 2024-03-05 10:00"}},
        {"date_stamp_without_address",
         Message("From - ", "A") + "From Bob Smith Tue, 5 Mar 2024 10:00:00\nSubject: B\n\nbody\n",
         {"From Bob Smith Tue, 5 Mar 2024 10:00:00"}},
        {"body_lines_stay_quiet",
         Message("From - ", "A", "From here on\nNote: nothing\nFrom ann@example.com\nwrote this\n"),
         {}},
    };
    for (const auto& c : cases)
        for (const char* ends : {"lf", "crlf", "cr"})
            for (size_t window : {size_t(1), size_t(7), size_t(64), MboxSplitter::kDefaultWindowSize})
            {
                const std::string e = ends;
                auto m = Strip(e == "crlf" ? ToCrlf(c.marked) : e == "cr" ? ToCr(c.marked) : c.marked);
                const std::string id = std::string(c.id) + " " + ends + " window " + std::to_string(window);
                MboxSplitter splitter({.nWindowSize = window});
                splitter.OpenMemory(m.text.data(), m.text.size());
                std::vector<FileScanDetail> extents;
                for (FileScanDetail extent; splitter.Next(extent);)
                    extents.push_back(extent);
                EXPECT_EQ(Starts(extents), m.starts) << id;
                EXPECT_EQ(splitter.HasCrLineEnds(), e == "cr") << id;
                ASSERT_EQ(splitter.Rejected().size(), c.rejected.size()) << id;
                for (size_t i = 0; i < c.rejected.size(); ++i)
                {
                    const auto& got = splitter.Rejected()[i];
                    EXPECT_EQ(got.strLine, c.rejected[i]) << id;
                    EXPECT_EQ(m.text.compare(size_t(got.nOffset), got.strLine.size(), got.strLine), 0) << id;
                }
            }
}

// The line end is decided by the file's first bytes alone, so every window size cuts a file the same way:
// a first line end just inside or just past what can be held back (a lone CR, CR LF or LF there), in
// a file whose later lines end in CR. A fuzzing find (fuzz_splitter/cr-in-long-first-line.mbox): a small
// window took such a file as LF-ended, a whole one as CR-ended.
TEST(MboxSplitterTest, TheLineEndDoesNotDependOnTheWindow)
{
    const size_t carry = MboxSplitter::kMaxFromLineLength + MboxSplitter::kMaxHeaderNameLength + 16;
    const std::string rest = Strip(ToCr(Message("From - ", "A") + Message("From - ", "B"))).text;
    for (const char* end : {"\r", "\r\n", "\n"})
        for (size_t first = carry - 3; first <= carry + 2; ++first)
        {
            const std::string text = std::string(first, 'x') + end + rest;
            const auto whole = MboxSplitter::SplitMemory(text, {.nWindowSize = text.size() + 1});
            for (size_t window :
                 {size_t(1), size_t(7), size_t(225), size_t(1000), MboxSplitter::kDefaultWindowSize})
            {
                const auto cut = MboxSplitter::SplitMemory(text, {.nWindowSize = window});
                const std::string id =
                    "first line " + std::to_string(first) + " window " + std::to_string(window);
                EXPECT_EQ(Starts(cut), Starts(whole)) << id;
                ExpectTiled(cut, text.size(), id.c_str());
            }
        }
}

// The listings differ only in where an extent ends and in a file without separators.
TEST(MboxSplitterTest, EndRulesAndFilesWithoutSeparator)
{
    std::string two = Strip(Message("From - ", "A") + Message("From - ", "B")).text;
    size_t second = two.find("From - ", 1);
    std::string none = "Subject: no separator\n\nbody\n";
    struct Case
    {
        const char* id;
        std::string text;
        MboxSplitter::Options options;
        std::vector<std::pair<long long, long long>> extents; // start, length
    } cases[] = {
        {"at_next_separator",
         two,
         {},
         {{0, (long long)second}, {(long long)second, (long long)(two.size() - second)}}},
        {"before_line_feed",
         two,
         {.endRule = MboxSplitter::EndRule::BeforeLineFeed},
         {{0, (long long)second - 1}, {(long long)second, (long long)(two.size() - second)}}},
        {"none_lists_nothing", none, {}, {}},
        {"none_whole_file", none, {.bWholeFileWithoutSeparator = true}, {{0, (long long)none.size()}}},
        {"empty_file", "", {.bWholeFileWithoutSeparator = true}, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<long long, long long>> got;
        for (const auto& e : MboxSplitter::SplitMemory(c.text, c.options))
            got.emplace_back(e.nStart, e.nLength);
        EXPECT_EQ(got, c.extents) << c.id;
    }
}

// Every window size, from one byte up to more than the file, cuts a file on disk to the same extents,
// so no separator at a window edge is missed or found twice, and memory cuts agree with file cuts.
TEST(MboxSplitterTest, EveryWindowSizeGivesTheSameExtents)
{
    std::string marked;
    for (int i = 0; i < 6; ++i)
    {
        marked += Message(i % 2 ? velquin::test::kMuttFrom : "From - ", "S" + std::to_string(i),
                          "From here on\n" + std::string(static_cast<size_t>(i * 37), 'b') + "\n");
        marked += Message("From 1844347792267117879@xxx", "G" + std::to_string(i));
    }
    for (const char* ends : {"lf", "crlf", "cr"})
    {
        const std::string e = ends;
        auto m = Strip(e == "crlf" ? ToCrlf(marked) : e == "cr" ? ToCr(marked) : marked);
        velquin::test::TempDir dir;
        std::ofstream(dir / "box.mbox", std::ios::binary) << m.text;
        std::vector<size_t> sizes;
        for (size_t w = 1; w <= 200; ++w)
            sizes.push_back(w);
        for (size_t w : {255, 256, 1000, 1087, 1088, 1500, 4096, 32768})
            sizes.push_back(w);
        for (size_t w : sizes)
        {
            MboxSplitter::Options options{.nWindowSize = w};
            auto fromFile = MboxSplitter::SplitFile(dir / "box.mbox", options);
            ASSERT_EQ(Starts(fromFile), m.starts) << "window " << w << " " << ends;
            ASSERT_EQ(Starts(MboxSplitter::SplitMemory(m.text, options)), m.starts) << "window " << w;
        }
    }
}

// Right after an extent, the splitter holds it whole from its first byte, or, once its start has left
// the window, nothing of it: what it holds is always the file's own bytes. With a window larger than the
// file, every extent but the last (whose end shows only when a read meets the end of the file) is held.
TEST(MboxSplitterTest, HeldBytesAreTheExtentsOwn)
{
    std::string marked;
    for (int i = 0; i < 5; ++i)
        marked += Message(velquin::test::kMuttFrom, "H" + std::to_string(i),
                          std::string(static_cast<size_t>(i * 90), 'h') + "\n");
    const std::string text = Strip(marked).text;
    for (size_t w :
         {size_t{1}, size_t{7}, size_t{64}, size_t{200}, size_t{333}, size_t{1000}, text.size() + 1})
    {
        MboxSplitter splitter({.nWindowSize = w});
        splitter.OpenMemory(text.data(), text.size());
        FileScanDetail e;
        size_t held = 0, extents = 0;
        while (splitter.Next(e))
        {
            ++extents;
            const std::string_view bytes = splitter.Held(e.nStart);
            if (bytes.empty())
                continue;
            ++held;
            ASSERT_GE(bytes.size(), static_cast<size_t>(e.nLength)) << "window " << w;
            EXPECT_EQ(bytes, std::string_view(text).substr(static_cast<size_t>(e.nStart), bytes.size()))
                << "window " << w;
        }
        EXPECT_EQ(extents, 5u);
        if (w > text.size())
        {
            EXPECT_EQ(held, extents - 1);
        }
    }
    EXPECT_TRUE(MboxSplitter().Held(0).empty());
}

// A stop request ends the cut without a last extent; a missing file is a named open error.
TEST(MboxSplitterTest, StopAndOpenFailure)
{
    std::atomic<bool> stop{true};
    auto m = Strip(Message("From - ", "A") + Message("From - ", "B"));
    MboxSplitter splitter({.pStop = &stop});
    splitter.OpenMemory(m.text.data(), m.text.size());
    FileScanDetail extent;
    EXPECT_FALSE(splitter.Next(extent));
    EXPECT_TRUE(splitter.Stopped());

    MboxSplitter::Error error;
    EXPECT_TRUE(MboxSplitter::SplitFile("/nonexistent/velquin/box.mbox", {}, &error).empty());
    EXPECT_EQ(error.code, MboxSplitter::ErrorCode::OpenFailed);
}
