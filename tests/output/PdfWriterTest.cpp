// The PDF writer: how lines are cut into pieces, where they land on the pages, and files that qpdf
// accepts and pdftotext reads back whole, in several scripts; failures and stops leave nothing behind.
#include "output/PdfWriter.h"

#include "output/OutputNames.h"
#include "platform/PdfCanvas.h"

#include "support/RunTool.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <thread>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

std::string Repeat(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::vector<std::string> Pieces(std::string_view line, size_t maxChars,
                                const std::function<size_t(std::string_view)>& fitting = {})
{
    std::vector<std::string> pieces;
    do
        pieces.emplace_back(NextPdfPiece(line, maxChars, fitting));
    while (!line.empty());
    return pieces;
}

// The text of each page, as pdftotext reads it.
std::vector<std::string> PdfPages(const fs::path& file)
{
    const test::ToolOutput out = test::RunTool("pdftotext -enc UTF-8 " + test::ShellQuote(file) + " -");
    EXPECT_EQ(out.m_nExit, 0) << file;
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t end; (end = out.m_strOut.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(out.m_strOut.substr(start, end - start));
    return pages;
}

bool QpdfAccepts(const fs::path& file)
{
    return test::RunTool("qpdf --check " + test::ShellQuote(file) + " >/dev/null").m_nExit == 0;
}

std::string WithoutWhiteSpace(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            out += c;
    return out;
}

struct WordBox
{
    int m_nPage;
    double m_xMin, m_yMin, m_xMax, m_yMax; // from the top-left corner, as pdftotext gives them
    std::string m_strWord;
};

std::vector<WordBox> PdfWordBoxes(const fs::path& file)
{
    const test::ToolOutput out = test::RunTool("pdftotext -bbox " + test::ShellQuote(file) + " -");
    std::vector<WordBox> boxes;
    const std::regex tag(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    int page = 0;
    for (std::sregex_iterator it(out.m_strOut.begin(), out.m_strOut.end(), tag), end; it != end; ++it)
    {
        if ((*it)[1].length() == 0)
        {
            ++page;
            continue;
        }
        boxes.push_back({page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                         std::stod((*it)[4]), (*it)[5]});
    }
    return boxes;
}

std::vector<std::string> DirectoryEntries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Pieces end before the last space within the limit, that space starts the next piece, a word longer
// than the limit is cut hard, and the limit counts code points, not bytes.
TEST(NextPdfPiece, CutsAtTheLastSpaceOnWholeCharacters)
{
    struct Case
    {
        const char* id;
        std::string line;
        size_t maxChars;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"short", "ab cd", 10, {"ab cd"}},
        {"exactly the limit", "abcdefghij", 10, {"abcdefghij"}},
        {"last space", "ab cd ef gh ij", 10, {"ab cd ef", " gh ij"}},
        {"hard cut", "abcdefghijklm", 10, {"abcdefghij", "klm"}},
        {"only a leading space", " abcdefghijk", 10, {" abcdefghi", "jk"}},
        {"mark stays text", "Budget *& plan now", 10, {"Budget *&", " plan now"}},
        {"empty line", "", 10, {""}},
        {"CJK by code points",
         "日本語のテキストを十文字で切る試験です",
         10,
         {"日本語のテキストを十", "文字で切る試験です"}},
        {"four-byte characters", "a😀b😀c😀d😀e😀f", 5, {"a😀b😀c", "😀d😀e😀", "f"}},
        {"200 characters at 80",
         "word" + Repeat(" word", 39),
         kPdfPieceChars,
         {"word" + Repeat(" word", 15), Repeat(" word", 15), Repeat(" word", 9)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(c.line, c.maxChars), c.pieces) << c.id;
}

// A piece never gets wider than the line, so wide scripts cannot run off the page; the space rule
// still applies within what fits, and one character always goes, however wide.
TEST(NextPdfPiece, StaysWithinTheWidth)
{
    // Each character 10 wide.
    const auto fittingTenEach = [](double maxWidth)
    {
        return [maxWidth](std::string_view s)
        {
            size_t chars = 0;
            for (unsigned char c : s)
                chars += (c & 0xC0) != 0x80 ? 1 : 0;
            return std::min(chars, static_cast<size_t>(maxWidth / 10));
        };
    };
    struct Case
    {
        const char* id;
        std::string line;
        double maxWidth;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"fits", "abcd", 40, {"abcd"}},
        {"hard cut by width", "abcdefgh", 45, {"abcd", "efgh"}},
        {"space within the width", "ab cdefgh", 45, {"ab", " cde", "fgh"}},
        {"wide characters", "中文中文中文", 35, {"中文中", "文中文"}},
        {"one character too wide", "ab", 5, {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(c.line, kPdfPieceChars, fittingTenEach(c.maxWidth)), c.pieces) << c.id;
}

// Cut with the canvas's own measure, every piece of a long line fits the width as it is drawn, on its
// own, in every script (joined Arabic letters change their form where a piece ends), and the pieces
// give back the whole line.
TEST(NextPdfPiece, EachPieceFitsTheWidthOnItsOwnInEveryScript)
{
    CPdfCanvas canvas;
    ASSERT_TRUE(canvas.NewDocument(kPdfPageWidth, kPdfPageHeight));
    ASSERT_TRUE(canvas.SetTextSize(kPdfTextSize));
    const double width = 150;
    const auto fitting = [&](std::string_view front) { return canvas.FittingChars(front, width); };
    const std::string lines[] = {
        Repeat("The quarterly figures arrived late, so the review moves to Friday. ", 4),
        Repeat("Квартальные отчёты филиала пришли поздно, обсуждение переносится. ", 4),
        Repeat("北方办事处的季度数据来得很晚，所以审查推迟到星期五。", 4),
        Repeat("הדוחות הרבעוניים של הסניף הצפוני הגיעו באיחור ולכן הדיון נדחה ", 4),
        Repeat("وصلت التقارير الفصلية للفرع الشمالي متأخرة لذلك تأجلت المراجعة ", 4),
        Repeat("مستشفى", 30), // no space: cut inside a word, where its letters join
    };
    for (const std::string& line : lines)
    {
        std::string joined;
        for (const std::string& piece : Pieces(line, kPdfPieceChars, fitting))
        {
            size_t chars = 0;
            for (unsigned char c : piece)
                chars += (c & 0xC0) != 0x80 ? 1 : 0;
            EXPECT_EQ(canvas.FittingChars(piece, width), chars) << piece;
            joined += piece;
        }
        EXPECT_EQ(joined, line);
    }
}

// A long line of words is measured and drawn with at most two layouts a piece (the front that may fit,
// then the piece cut from it, drawn as measured; a piece that fits whole is laid out once), where each
// piece took a layout for every step of a bisection and one more to draw it.
TEST(NextPdfPiece, ALongLineTakesAtMostTwoLayoutsAPiece)
{
    CPdfCanvas canvas;
    ASSERT_TRUE(canvas.NewDocument(kPdfPageWidth, kPdfPageHeight));
    ASSERT_TRUE(canvas.SetTextSize(kPdfTextSize));
    const double width = kPdfPageWidth - 2.0 * kPdfLeftX;
    const auto fitting = [&](std::string_view front) { return canvas.FittingChars(front, width); };
    const std::string text = Repeat("the quarterly figures for the northern office arrived late ", 200);
    std::string_view line = text;
    int pieces = 0;
    do
    {
        ASSERT_TRUE(canvas.DrawText(kPdfLeftX, kPdfTopY, NextPdfPiece(line, kPdfPieceChars, fitting)));
        ++pieces;
    } while (!line.empty());
    EXPECT_GT(pieces, 100);
    EXPECT_LE(canvas.LinesLaidOut(), 2 * pieces);
}

TEST(SplitPdfLines, EveryKindOfLineBreakEndsALine)
{
    struct Case
    {
        const char* id;
        std::string text;
        std::vector<std::string_view> lines;
    };
    const Case cases[] = {
        {"CRLF, CR, LF", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"blank line kept", "p\n\nq", {"p", "", "q"}},
        {"trailing break", "x\n", {"x", ""}},
        {"empty", "", {""}},
        {"Unicode and form breaks", "u\u2028v\u2029w\fx\vy\u0085z", {"u", "v", "w", "x", "y", "z"}},
        {"mark and tab are text", "a\tb *& c", {"a\tb *& c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitPdfLines(c.text), c.lines) << c.id;
}

// Each file passes qpdf, and pdftotext gives back every character of the header and the body in
// order, in Latin, Cyrillic and CJK text over several pages, and with a header of many lines. Every
// word lies on the page, between the top line and the bottom limit.
TEST(WritePdfFile, HeaderAndBodyComeBackInEveryScriptAcrossPages)
{
    std::string english, russian, cjk, recipients;
    for (int i = 1; i <= 60; ++i)
    {
        const std::string n = std::to_string(i);
        english += "Paragraph " + n +
                   ": the quarterly figures for the northern office arrived late, "
                   "so the review moves to Friday *& the budget office will confirm.\n\n";
        russian += "Абзац " + n +
                   ": квартальные отчёты северного филиала пришли поздно, поэтому "
                   "обсуждение переносится на пятницу.\n\n";
        cjk += "第" + n +
               "段：北方办事处的季度数据来得很晚，所以审查推迟到星期五。"
               "会議は金曜日に延期されます。회의는 금요일로 연기되었습니다.\n";
    }
    for (int i = 1; i <= 150; ++i)
        recipients += "Person " + std::to_string(i) + " <p" + std::to_string(i) + "@example.com>\n";

    struct Case
    {
        const char* id;
        PdfMailHeader header;
        std::string body;
        int minPages;
    };
    const Case cases[] = {
        {"latin",
         {"alice@example.com; bob@example.com", "Budget *& plan", "report.xlsx;notes.txt;"},
         english,
         3},
        {"cyrillic", {"Иван Петров <ivan@example.ru>", "Отчёт за квартал", "отчёт.pdf;"}, russian, 3},
        {"cjk", {"张伟 <zhang@example.cn>", "会议通知：明天上午十点", "議事録.docx;"}, cjk, 3},
        {"header of many lines", {recipients, "Line *& break", ""}, "Short body.", 3},
    };
    test::TempDir dir;
    ConversionState state;
    for (const Case& c : cases)
    {
        const fs::path file = dir / (std::string(c.id) + ".pdf");
        const PdfWriteResult result = WritePdfFile(state, c.header, c.body, file);
        ASSERT_TRUE(result) << c.id << ": " << result.m_strMessage;
        EXPECT_GE(result.m_nPages, c.minPages) << c.id;
        EXPECT_TRUE(QpdfAccepts(file)) << c.id;

        const std::vector<std::string> pages = PdfPages(file);
        EXPECT_EQ(static_cast<int>(pages.size()), result.m_nPages) << c.id;
        std::string text;
        for (const std::string& page : pages)
            text += page;
        EXPECT_EQ(WithoutWhiteSpace(text),
                  WithoutWhiteSpace("To :" + c.header.m_strTo + "Subject :" + c.header.m_strSubject +
                                    "Attachments :" + c.header.m_strAttachments + c.body))
            << c.id;
        // The subject stays one line with its "*&"; the body's paragraphs stay apart.
        EXPECT_NE(text.find("Subject :" + c.header.m_strSubject + "\n"), std::string::npos) << c.id;
        if (c.body == english)
        {
            EXPECT_NE(text.find("\nParagraph 37:"), std::string::npos);
        }

        for (const WordBox& box : PdfWordBoxes(file))
        {
            EXPECT_GE(box.m_xMin, kPdfLeftX - 1.0) << c.id << " " << box.m_strWord;
            EXPECT_LE(box.m_xMax, kPdfPageWidth - kPdfLeftX + 1.0) << c.id << " " << box.m_strWord;
            EXPECT_GT(box.m_yMin, kPdfPageHeight - kPdfTopY - kPdfTextSize) << c.id << " " << box.m_strWord;
            EXPECT_LT(box.m_yMax, kPdfPageHeight - kPdfBottomY) << c.id << " " << box.m_strWord;
        }
    }
}

// 44 lines fit a page: baselines 730, 715, ... 85, the next one would be at 70, below the limit of
// 76. The header takes four of them (three lines and a blank one). A second file written with the
// same state starts at the top again. Each file replaces the empty file reserved under its name.
TEST(WritePdfFile, LinesStepDown15FromTheTopAndBreakBeforeTheBottomLimit)
{
    std::string body;
    for (int i = 1; i <= 150; ++i)
        body += (i < 10 ? "L00" : i < 100 ? "L0" : "L") + std::to_string(i) + "\n";
    test::TempDir dir;
    ConversionState state;
    for (const char* name : {"Lines.pdf", "Lines1.pdf"})
    {
        ASSERT_EQ(MakeOutputPath(dir.Path(), "Lines", ".pdf"), dir / name);
        const PdfWriteResult result = WritePdfFile(state, {"a@example.com", "Lines", ""}, body, dir / name);
        ASSERT_TRUE(result) << result.m_strMessage;
        const std::vector<std::string> pages = PdfPages(dir / name);
        ASSERT_EQ(pages.size(), 4u) << name;
        const std::pair<const char*, const char*> firstAndLast[] = {
            {"To :", "L040"}, {"L041", "L084"}, {"L085", "L128"}, {"L129", "L150"}};
        for (size_t p = 0; p < 4; ++p)
        {
            EXPECT_EQ(pages[p].find(firstAndLast[p].first), 0u) << name << " page " << p + 1;
            EXPECT_NE(pages[p].find(std::string(firstAndLast[p].second) + "\n"), std::string::npos)
                << name << " page " << p + 1;
        }

        std::map<std::string, WordBox> byWord;
        for (const WordBox& box : PdfWordBoxes(dir / name))
            byWord.emplace(box.m_strWord, box);
        EXPECT_NEAR(byWord.at("L041").m_yMin, byWord.at("To").m_yMin, 0.01) << name;
        EXPECT_NEAR(byWord.at("L042").m_yMin - byWord.at("L041").m_yMin, kPdfLineStep, 0.01) << name;
        EXPECT_NEAR(byWord.at("L084").m_yMin - byWord.at("L041").m_yMin, 43.0 * kPdfLineStep, 0.01) << name;
        EXPECT_NEAR(byWord.at("L001").m_yMin - byWord.at("To").m_yMin, 4.0 * kPdfLineStep, 0.01) << name;
    }
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"Lines.pdf", "Lines1.pdf"}));
}

// A file that cannot be put in place is reported with its name, and no temporary file stays behind.
TEST(WritePdfFile, FailedSaveIsReportedAndLeavesNothing)
{
    test::TempDir dir;
    std::ofstream(dir / "plain-file") << "x";
    fs::create_directory(dir / "a-folder");
    const fs::path targets[] = {dir / "absent" / "m.pdf", dir / "plain-file" / "m.pdf", dir / "a-folder"};
    const std::vector<std::string> before = DirectoryEntries(dir.Path());
    ConversionState state;
    for (const fs::path& target : targets)
    {
        const PdfWriteResult result = WritePdfFile(state, {"a@example.com", "Subject", ""}, "Body", target);
        EXPECT_EQ(result.m_code, PdfWriteCode::kSaveFailed) << target;
        EXPECT_NE(result.m_strMessage.find(target.string()), std::string::npos) << result.m_strMessage;
        EXPECT_EQ(DirectoryEntries(dir.Path()), before) << target;
        EXPECT_TRUE(DirectoryEntries(dir / "a-folder").empty());
    }
}

// Stop, whether before the first line or in the middle of a long mail, ends the file unwritten: the
// empty file reserved under the output name stays empty and nothing else appears.
TEST(WritePdfFile, StopLeavesNoFileBehind)
{
    std::string longBody;
    for (int i = 0; i < 50000; ++i)
        longBody += "Line " + std::to_string(i) + " of a very long mail\n";
    for (const int delayMs : {-1, 50})
    {
        test::TempDir dir;
        const fs::path reserved = dir / "Report.pdf";
        std::ofstream{reserved};
        ConversionState state;
        state.m_job.m_bStopProcess = delayMs < 0;
        std::thread stopper(
            [&]
            {
                if (delayMs >= 0)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                    state.m_job.m_bStopProcess = true;
                }
            });
        const PdfWriteResult result =
            WritePdfFile(state, {"a@example.com", "Report", ""}, longBody, reserved);
        stopper.join();
        EXPECT_EQ(result.m_code, PdfWriteCode::kStopped) << delayMs;
        EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"Report.pdf"}) << delayMs;
        EXPECT_EQ(fs::file_size(reserved), 0u) << delayMs;
    }
}
