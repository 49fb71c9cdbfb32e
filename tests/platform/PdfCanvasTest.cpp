// The PDF canvas: misuse is reported rather than ignored, and text the font stack cannot take as it
// is still comes out whole.
#include "platform/PdfCanvas.h"

#include "support/RunTool.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>

using namespace velquin;

// Every call on a canvas without a document, and every bad argument, gives its own code; a saved
// document is closed, so drawing on after the save cannot pass unnoticed.
TEST(CPdfCanvas, MisuseIsReportedNotIgnored)
{
    test::TempDir dir;
    CPdfCanvas canvas;
    struct Case
    {
        const char* id;
        std::function<PdfCanvasResult()> call;
        PdfCanvasCode code;
    };
    const Case cases[] = {
        {"draw before a document", [&] { return canvas.DrawText(10, 10, "x"); }, PdfCanvasCode::kNoDocument},
        {"save before a document", [&] { return canvas.SaveToFile(dir / "a.pdf"); },
         PdfCanvasCode::kNoDocument},
        {"zero page", [&] { return canvas.NewDocument(0, 792); }, PdfCanvasCode::kBadArgument},
        {"open", [&] { return canvas.NewDocument(612, 792); }, PdfCanvasCode::kOk},
        {"line break in a line", [&] { return canvas.DrawText(10, 10, "a\nb"); },
         PdfCanvasCode::kBadArgument},
        {"separator in a line", [&] { return canvas.DrawText(10, 10, "a\u2028b"); },
         PdfCanvasCode::kBadArgument},
        {"negative size", [&] { return canvas.SetTextSize(-1); }, PdfCanvasCode::kBadArgument},
        {"colour above 1", [&] { return canvas.SetTextColor(0, 2, 0); }, PdfCanvasCode::kBadArgument},
        {"draw", [&] { return canvas.DrawText(10, 700, "fine"); }, PdfCanvasCode::kOk},
        {"save", [&] { return canvas.SaveToFile(dir / "b.pdf"); }, PdfCanvasCode::kOk},
        {"draw after the save", [&] { return canvas.DrawText(10, 10, "x"); }, PdfCanvasCode::kNoDocument},
    };
    for (const Case& c : cases)
    {
        const PdfCanvasResult result = c.call();
        EXPECT_EQ(result.m_code, c.code) << c.id << ": " << result.m_strMessage;
        EXPECT_EQ(result.m_strMessage.empty(), c.code == PdfCanvasCode::kOk) << c.id;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "a.pdf"));
    EXPECT_EQ(canvas.PageCount(), 0);
}

// Malformed UTF-8 and NUL become U+FFFD; the rest of the line is drawn, not dropped.
TEST(CPdfCanvas, MalformedTextKeepsTheRestOfTheLine)
{
    test::TempDir dir;
    CPdfCanvas canvas;
    ASSERT_TRUE(canvas.NewDocument(612, 792));
    ASSERT_TRUE(canvas.DrawText(30, 700,
                                std::string("abc\xFF"
                                            "def\0ghi",
                                            11)));
    ASSERT_TRUE(canvas.NewPage());
    EXPECT_EQ(canvas.PageCount(), 2);
    ASSERT_TRUE(canvas.SaveToFile(dir / "m.pdf"));
    const test::ToolOutput text =
        test::RunTool("pdftotext -enc UTF-8 " + test::ShellQuote(dir / "m.pdf") + " -");
    EXPECT_EQ(text.m_strOut.substr(0, text.m_strOut.find('\n')), "abc\uFFFDdef\uFFFDghi");
}

// A line is measured by whole characters in every script: all of it fits a wide enough width, part of it
// a narrower one, none of it no width, and a bigger font fits fewer. A line drawn right after it was
// measured, and one drawn after the font changed, come out as themselves.
TEST(CPdfCanvas, FittingCharsCountsWholeCharactersInEveryScript)
{
    test::TempDir dir;
    CPdfCanvas canvas;
    EXPECT_EQ(canvas.FittingChars("no document yet", 500), 0u);
    ASSERT_TRUE(canvas.NewDocument(612, 792));
    ASSERT_TRUE(canvas.SetTextSize(13));
    const std::string lines[] = {
        "The quarterly figures for the northern office arrived late, so the review moves to Friday.",
        "Квартальные отчёты северного филиала пришли поздно, поэтому обсуждение переносится.",
        "北方办事处的季度数据来得很晚，所以审查推迟到星期五。会議は金曜日に延期されます。",
        "הדוחות הרבעוניים של הסניף הצפוני הגיעו באיחור ולכן הדיון נדחה ליום שישי הבא בבוקר",
        "وصلت التقارير الفصلية للفرع الشمالي متأخرة لذلك تأجلت المراجعة إلى يوم الجمعة القادم",
    };
    for (const std::string& line : lines)
    {
        size_t chars = 0;
        for (unsigned char c : line)
            chars += (c & 0xC0) != 0x80 ? 1 : 0;
        EXPECT_EQ(canvas.FittingChars(line, 10000), chars) << line;
        const size_t fit = canvas.FittingChars(line, 200);
        EXPECT_GT(fit, 0u) << line;
        EXPECT_LT(fit, chars) << line;
        EXPECT_EQ(canvas.FittingChars(line, 0), 0u) << line;
        ASSERT_TRUE(canvas.SetTextSize(26));
        EXPECT_LT(canvas.FittingChars(line, 200), fit) << line;
        ASSERT_TRUE(canvas.SetTextSize(13));
    }
    ASSERT_TRUE(canvas.FittingChars(lines[0], 10000));
    ASSERT_TRUE(canvas.DrawText(30, 700, lines[0]));
    ASSERT_TRUE(canvas.FittingChars(lines[1], 10000));
    ASSERT_TRUE(canvas.SetTextSize(10));
    ASSERT_TRUE(canvas.DrawText(30, 680, lines[1]));
    ASSERT_TRUE(canvas.SaveToFile(dir / "f.pdf"));
    const test::ToolOutput text =
        test::RunTool("pdftotext -enc UTF-8 " + test::ShellQuote(dir / "f.pdf") + " -");
    EXPECT_NE(text.m_strOut.find(lines[0] + "\n"), std::string::npos) << text.m_strOut;
    EXPECT_NE(text.m_strOut.find(lines[1] + "\n"), std::string::npos) << text.m_strOut;
}
