// The contact cards' texts and layout, the tasks grid's rows, and the texts of the calendar and task
// previews.
#include "frame/ContactCardGrid.h"
#include "frame/ContactCardText.h"
#include "frame/ItemPreviewText.h"
#include "frame/TaskGridModel.h"
#include "platform/TextConv.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace
{

std::string Repeat(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::string kContactIndent(12, ' '), kGroupIndent(23, ' ');

} // namespace

// Names are cut without ".." (a contact's name of 15 characters still fits), values with ".." after
// the kind's longest value; characters are counted, not bytes.
TEST(ContactCard, CutsNamesAndValues)
{
    struct Case
    {
        const char* name;
        int group;
        std::string contactName;
        std::string value;
        std::string header;
        std::string body;
    };
    const std::string e = "\xC3\xA9"; // é, two bytes
    const Case cases[] = {
        {"contact name 14", 0, Repeat("a", 14), "", "\n      " + Repeat("a", 14), ""},
        {"contact name 15", 0, Repeat("a", 15), "", "\n      " + Repeat("a", 15), ""},
        {"contact name 16", 0, Repeat("a", 16), "", "\n      " + Repeat("a", 14) + "...", ""},
        {"group name 14", 1, Repeat("g", 14), "", "\n            " + Repeat("g", 14), ""},
        {"group name 15", 1, Repeat("g", 15), "", "\n            " + Repeat("g", 14) + "...", ""},
        {"contact value 22", 0, "N", Repeat("v", 22), "\n      N", kContactIndent + Repeat("v", 22) + "\n"},
        {"contact value 23", 0, "N", Repeat("v", 23), "\n      N", kContactIndent + Repeat("v", 22) + "..\n"},
        {"group value 25", 1, "N", Repeat("v", 25), "\n            N", kGroupIndent + Repeat("v", 25) + "\n"},
        {"group value 26", 1, "N", Repeat("v", 26), "\n            N",
         kGroupIndent + Repeat("v", 25) + "..\n"},
        {"two-byte name 16", 0, Repeat(e, 16), "", "\n      " + Repeat(e, 14) + "...", ""},
        {"two-byte value 23", 0, "N", Repeat(e, 23), "\n      N", kContactIndent + Repeat(e, 22) + "..\n"},
    };
    for (const Case& c : cases)
    {
        ContactsDetailsData contact;
        contact.m_bIsGroup = c.group;
        contact.m_strName = c.contactName;
        contact.m_strDetails = "detail";
        contact.m_strLine1 = c.value;
        const ContactCardText card = FormatCard(contact);
        EXPECT_EQ(card.strHeader, c.header) << c.name;
        EXPECT_EQ(card.strBody, c.body) << c.name;
        EXPECT_EQ(card.strDescription, "detail") << c.name;
        EXPECT_EQ(card.bGroup, c.group != 0) << c.name;
    }
}

// Empty value lines add nothing; the order of the seven lines is kept, the last one included.
TEST(ContactCard, BodyKeepsLineOrderAndSkipsEmptyLines)
{
    ContactsDetailsData contact;
    contact.m_strName = "Ann";
    contact.m_strLine2 = "ann@example.org";
    contact.m_strLine5 = "+1 555 0100";
    contact.m_strLine7 = "Oak Street 4";
    EXPECT_EQ(FormatCard(contact).strBody, kContactIndent + "ann@example.org\n" + kContactIndent +
                                               "+1 555 0100\n" + kContactIndent + "Oak Street 4\n");
}

// Cards fill rows as wide as the view; only the visible band is reached, even for 200,000 cards.
// A drawn line wider than the card is shortened by whole characters with ".." until it fits; one that
// fits is left alone. Widths here: one unit per character.
TEST(ContactCard, LinesFitTheCardsWidth)
{
    const auto width = [](std::string_view text) { return static_cast<double>(Utf8Length(text)); };
    const std::string e = "\xC3\xA9";
    struct Case
    {
        const char* name;
        std::string line;
        double max;
        std::string drawn;
    };
    const Case cases[] = {
        {"fits", "abcdef", 6, "abcdef"},
        {"one too wide", "abcdefg", 6, "abcd.."},
        {"already cut", "abcdefgh..", 6, "abcd.."},
        {"cut text that fits", "abc..", 6, "abc.."},
        {"two-byte characters", Repeat(e, 10), 5, Repeat(e, 3) + ".."},
        {"only the dots fit", "abcdef", 2, ".."},
        {"nothing fits", "abcdef", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitCardLine(c.line, c.max, width), c.drawn) << c.name;
    // A title ends with "...": also one the character cut has already marked.
    const Case titles[] = {
        {"title fits", "abcdef", 6, "abcdef"},
        {"title too wide", "abcdefg", 6, "abc..."},
        {"title already cut", "abcdefgh...", 8, "abcde..."},
    };
    for (const Case& c : titles)
        EXPECT_EQ(FitCardLine(c.line, c.max, width, kCardTitleCut), c.drawn) << c.name;
}

TEST(ContactCardGrid, RowsVisibleBandAndHits)
{
    ContactCardGrid grid;
    grid.SetCardSize(260, 175, 5);
    grid.SetExtent(200000, 1100, 700);
    EXPECT_EQ(grid.Columns(), 4);
    EXPECT_EQ(grid.FirstVisible(), 0u);
    EXPECT_EQ(grid.EndVisible(), 16u);
    EXPECT_EQ(grid.ContentHeight(), 50000 * 180 + 5);
    grid.ScrollTo(180 * 1000 + 90);
    EXPECT_EQ(grid.FirstVisible(), 4000u);
    EXPECT_LE(grid.EndVisible() - grid.FirstVisible(), 24u);
    const auto r = grid.CardRect(4005);
    EXPECT_EQ(r.x, 5 + 265);
    EXPECT_EQ(grid.HitTest(r.x + 10, r.y + 10), 4005);
    EXPECT_EQ(grid.HitTest(2, r.y + 10), -1); // the spacing
    grid.ScrollTo(1 << 30);
    EXPECT_EQ(grid.ScrollY(), grid.MaxScrollY());
    EXPECT_EQ(grid.EndVisible(), 200000u);
    grid.SetExtent(3, 100, 700); // narrower than a card: still one column
    EXPECT_EQ(grid.Columns(), 1);
    EXPECT_EQ(grid.ScrollY(), 0);
}

// Rows of the tasks grid: a due date that is no date gives an empty cell, and the paper clip shows for a
// task with attachments.
TEST(TaskGridModel, CellsOfEachRow)
{
    struct Case
    {
        const char* name;
        OleDate due;
        int flag;
        std::vector<std::string> attachments;
        const char* dueText;
        bool clip;
    };
    const Case cases[] = {
        {"due date", OleDate::FromLocal(2024, 5, 15, 9, 30), 0, {}, "05/15/2024 09:30", false},
        {"invalid due", OleDate::Invalid(), 0, {}, "", false},
        {"zero due", OleDate(0), 0, {}, "", false},
        {"flag set", OleDate::Invalid(), 1, {}, "", true},
        {"attachment listed", OleDate::Invalid(), 0, {"a.pdf"}, "", true},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<TasksItem>> tasks;
        tasks.push_back(std::make_unique<TasksItem>());
        tasks[0]->strSubject = c.name;
        tasks[0]->dtDue = c.due;
        tasks[0]->nFlag = c.flag;
        tasks[0]->arrAttachmentNames = c.attachments;
        tasks[0]->arrAttachmentPaths.resize(c.attachments.size());
        TaskGridModel model;
        model.Fill(tasks);
        ASSERT_EQ(model.ShownRowCount(), 1u) << c.name;
        EXPECT_EQ(model.CellText(0, TaskGridModel::kColSubject), c.name);
        EXPECT_EQ(model.CellText(0, TaskGridModel::kColDue), c.dueText) << c.name;
        EXPECT_EQ(TaskGridModel::HasAttachment(*model.ShownTask(0)), c.clip) << c.name;
        EXPECT_EQ(tasks[0]->nFlag, c.flag) << "the grid leaves the record as it is";
    }
}

// The filter bar narrows by Subject and Due Date; header clicks sort, undated tasks last both ways.
TEST(TaskGridModel, FilterAndSort)
{
    std::vector<std::unique_ptr<TasksItem>> tasks;
    const auto add = [&](const char* subject, OleDate due)
    {
        tasks.push_back(std::make_unique<TasksItem>());
        tasks.back()->strSubject = subject;
        tasks.back()->dtDue = due;
    };
    add("Pay rent", OleDate::FromLocal(2024, 6, 1));
    add("call bank", OleDate::Invalid());
    add("Buy paint", OleDate::FromLocal(2024, 5, 20));
    tasks.push_back(nullptr);
    TaskGridModel model;
    model.Fill(tasks);
    EXPECT_EQ(model.RowCount(), 3u);
    const auto order = [&]
    {
        std::string out;
        for (size_t i = 0; i < model.ShownRowCount(); ++i)
            out += model.CellText(i, TaskGridModel::kColSubject) + ";";
        return out;
    };
    model.SortByHeader(TaskGridModel::kColDue);
    EXPECT_EQ(order(), "Buy paint;Pay rent;call bank;");
    model.SortByHeader(TaskGridModel::kColDue);
    EXPECT_EQ(order(), "Pay rent;Buy paint;call bank;");
    model.SortByHeader(TaskGridModel::kColSubject);
    EXPECT_EQ(order(), "Buy paint;Pay rent;call bank;");
    model.SetFilter(TaskGridModel::kColSubject, "PAINT");
    EXPECT_EQ(order(), "Buy paint;");
    model.SetFilter(TaskGridModel::kColSubject, "");
    model.SetFilter(TaskGridModel::kColDue, "06/01");
    EXPECT_EQ(order(), "Pay rent;");
    EXPECT_EQ(model.PositionOf(tasks[0].get()), 0);
    EXPECT_EQ(model.PositionOf(tasks[1].get()), -1);
}

// Calendar preview texts: an item without an end shows no end time (never the start again); an all-day
// item shows its days without a clock; the body falls back from the preview body to the description to the
// other body.
TEST(ItemPreviewText, CalendarFields)
{
    struct Case
    {
        const char* name;
        OleDate start, end;
        std::string previewBody, description, altBody;
        const char* startText;
        const char* endText;
        const char* bodyPart; // "" for an empty page
        bool allDay = false;
    };
    const OleDate start = OleDate::FromLocal(2024, 5, 15, 14, 0),
                  end = OleDate::FromLocal(2024, 5, 15, 15, 30);
    const OleDate day = OleDate::FromLocal(2024, 5, 15), nextDay = OleDate::FromLocal(2024, 5, 16),
                  thirdDay = OleDate::FromLocal(2024, 5, 18);
    const Case cases[] = {
        // Whole days by their first and last day, never as "00:00" to the next midnight.
        {"an all-day item", day, nextDay, "", "d", "", "05/15/2024", "05/15/2024", "d", true},
        {"three all-day days", day, thirdDay, "", "d", "", "05/15/2024", "05/17/2024", "d", true},
        {"an all-day item without an end", day, OleDate::Invalid(), "", "d", "", "05/15/2024", "05/15/2024",
         "d", true},
        {"both times", start, end, "", "Agenda", "", "05/15/2024 14:00", "05/15/2024 15:30", "Agenda"},
        {"no end", start, OleDate::Invalid(), "", "d", "", "05/15/2024 14:00", "", "d"},
        {"zero end", start, OleDate(0), "", "d", "", "05/15/2024 14:00", "", "d"},
        {"no times", OleDate(0), OleDate::Invalid(), "", "d", "", "", "", "d"},
        {"preview body first", start, end, "shown", "hidden", "alt", "05/15/2024 14:00", "05/15/2024 15:30",
         "shown"},
        {"alternative body last", start, end, "", "", "alt", "05/15/2024 14:00", "05/15/2024 15:30", "alt"},
        {"no body", start, end, "", "", "", "05/15/2024 14:00", "05/15/2024 15:30", ""},
    };
    for (const Case& c : cases)
    {
        CalendarItem item;
        item.strSubject = "Review";
        item.strLocation = "Room 4";
        item.dtStart = c.start;
        item.dtEnd = c.end;
        item.bAllDay = c.allDay;
        item.strPreviewBody = c.previewBody;
        item.strDescription = c.description;
        item.strAltBody = c.altBody;
        const ItemPreviewText text = BuildCalendarPreview(item);
        EXPECT_EQ(text.strTitle, "Review") << c.name;
        EXPECT_EQ(text.strLocation, "Room 4") << c.name;
        EXPECT_EQ(text.strFirst, c.startText) << c.name;
        EXPECT_EQ(text.strSecond, c.endText) << c.name;
        if (*c.bodyPart)
            EXPECT_NE(text.page.html.find(c.bodyPart), std::string::npos) << c.name;
        else
            EXPECT_TRUE(text.page.html.empty()) << c.name;
        EXPECT_EQ(text.page.html.find("hidden"), std::string::npos) << c.name;
    }
}

// Task preview texts: dates without time; empty notes fall back to the body; both empty, an empty page.
TEST(ItemPreviewText, TaskFieldsAndBodies)
{
    struct Case
    {
        const char* name;
        std::string notes, body;
        const char* bodyPart;
    };
    const Case cases[] = {
        {"notes", "the notes", "the body", "the notes"},
        {"empty notes", "", "the body", "the body"},
        {"both empty", "", "", ""},
    };
    for (const Case& c : cases)
    {
        TasksItem task;
        task.strSubject = "File taxes";
        task.dtDue = OleDate::FromLocal(2024, 4, 15, 17, 0);
        task.dtStart = OleDate::Invalid();
        task.strNotes = c.notes;
        task.strBody = c.body;
        const ItemPreviewText text = BuildTaskPreview(task);
        EXPECT_EQ(text.strTitle, "File taxes");
        EXPECT_EQ(text.strFirst, "04/15/2024") << c.name;
        EXPECT_EQ(text.strSecond, "") << c.name;
        if (*c.bodyPart)
            EXPECT_NE(text.page.html.find(c.bodyPart), std::string::npos) << c.name;
        else
            EXPECT_TRUE(text.page.html.empty()) << c.name;
        EXPECT_EQ(text.page.html.find("the body") != std::string::npos, std::string(c.bodyPart) == "the body")
            << c.name;
    }
}

// Bodies are outside input: markup loses its scripts and frames, text is escaped and keeps its lines;
// every attachment name has a path entry.
TEST(ItemPreviewText, BodiesAreShownSafely)
{
    struct Case
    {
        const char* name;
        std::string body;
        PreviewKind kind;
        const char* present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"html",
         "<p onclick=\"x()\">Hi<script>alert(1)</script><iframe src=\"http://e\"></iframe></p>",
         PreviewKind::Html,
         "Hi</p>",
         {"alert", "iframe", "onclick"}},
        {"text with a less-than", "a < b\nc > d", PreviewKind::Text, "a &lt; b<br>", {"a < b"}},
        {"text naming a tag", "write <b>bold</b> please", PreviewKind::Html, "<b>bold</b>", {"<script"}},
    };
    for (const Case& c : cases)
    {
        const PreviewPage page = BuildBodyPage(c.body);
        EXPECT_EQ(page.kind, c.kind) << c.name;
        EXPECT_NE(page.html.find(c.present), std::string::npos) << c.name << ": " << page.html;
        for (const char* absent : c.absent)
            EXPECT_EQ(page.html.find(absent), std::string::npos) << c.name << ": " << page.html;
    }
    CalendarItem item;
    item.arrAttachmentNames = {"a.pdf", "b.txt"};
    item.arrAttachmentPaths = {"/tmp/x/a.pdf"};
    const ItemPreviewText text = BuildCalendarPreview(item);
    ASSERT_EQ(text.arrAttachmentPaths.size(), 2u);
    EXPECT_EQ(text.arrAttachmentPaths[1], "");
}
