// The mail grid's rows: arrange by a column, show in groups, the filter bar, rows arriving in batches.
#include "frame/MailGridModel.h"

#include "platform/AsciiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace velquin
{
namespace
{

std::unique_ptr<MailItemDetail> Mail(const char* from, const char* subject, OleDate date, int attachments = 0)
{
    auto m = std::make_unique<MailItemDetail>();
    m->strFrom = from;
    m->strTo = "team@example.org";
    m->strSubject = subject;
    m->dtDate = date;
    m->nAttachmentCount = attachments;
    m->nHasAttachment = attachments > 0;
    return m;
}

// The grid as text: "#header" for a group header, the subject for a mail row.
std::vector<std::string> Shown(const MailGridModel& grid)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < grid.EntryCount(); ++i)
    {
        const auto& e = grid.EntryAt(i);
        out.push_back(e.row < 0 ? "#" + grid.HeaderText(e.header) : grid.RowAt(e.row)->strSubject);
    }
    return out;
}

class MailGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::unique_ptr<MailItemDetail>> batch;
        batch.push_back(Mail("carol", "s1", OleDate::FromLocal(2024, 3, 2, 9), 1));
        batch.push_back(Mail("Alice", "s2", OleDate::FromLocal(2024, 3, 1, 8)));
        batch.push_back(Mail("bob", "s3", OleDate::Invalid(), 2));
        batch.push_back(Mail("alice", "s4", OleDate::FromLocal(2024, 3, 2, 7)));
        grid.AddRows(std::move(batch));
        grid.Refresh();
    }
    MailGridModel grid;
};

TEST_F(MailGridTest, ArrangeBySortsAscendingAndStably)
{
    struct Case
    {
        int command;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Invalid dates sort with the empty cells, first; Alice and alice keep their arrival order.
        {32873, {"s3", "s2", "s4", "s1"}},
        {32874, {"s2", "s4", "s3", "s1"}},
        {32879, {"s2", "s4", "s1", "s3"}},
        {32880, {"s1", "s2", "s3", "s4"}},
    };
    for (const auto& c : cases)
    {
        grid.ArrangeBy(MailGridModel::ColumnOfArrangeCommand(c.command));
        grid.Refresh();
        EXPECT_EQ(Shown(grid), c.expected) << c.command;
    }
    EXPECT_EQ(MailGridModel::ColumnOfArrangeCommand(32876), -1);
}

TEST_F(MailGridTest, GroupsNestTheLastArrangedColumnFirst)
{
    grid.ShowInGroups(true);
    grid.Refresh();
    EXPECT_EQ(Shown(grid), (std::vector<std::string>{"#Date: (none)", "s3", "#Date: 2024-03-01", "s2",
                                                     "#Date: 2024-03-02", "s1", "s4"}));
    EXPECT_EQ(grid.FirstRowPosition(), 1);

    // From after Date: grouped first by From (any case), then by Date.
    grid.ArrangeBy(MailGridModel::kColFrom);
    grid.Refresh();
    EXPECT_EQ(grid.GroupColumns(), (std::vector<int>{MailGridModel::kColFrom, MailGridModel::kColDate}));
    EXPECT_EQ(Shown(grid), (std::vector<std::string>{"#From: Alice", "#Date: 2024-03-01", "s2",
                                                     "#Date: 2024-03-02", "s4", "#From: bob", "#Date: (none)",
                                                     "s3", "#From: carol", "#Date: 2024-03-02", "s1"}));

    // Off and on again: a single grouping by the last arranged column.
    grid.ShowInGroups(false);
    grid.ShowInGroups(true);
    EXPECT_EQ(grid.GroupColumns(), std::vector<int>{MailGridModel::kColFrom});
}

TEST_F(MailGridTest, FilterBarMatchesEveryFilledColumnWithoutCase)
{
    struct Case
    {
        int column;
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {MailGridModel::kColFrom, "ALI", {"s2", "s4"}},
        {MailGridModel::kColDate, "03-02", {"s4"}}, // together with the From filter above
        {MailGridModel::kColFrom, "", {"s1", "s4"}},
        {MailGridModel::kColDate, "", {"s1", "s2", "s3", "s4"}},
        {MailGridModel::kColSubject, "nothing", {}},
    };
    for (const auto& c : cases)
    {
        grid.SetFilter(c.column, c.text);
        grid.Refresh();
        EXPECT_EQ(Shown(grid), c.expected) << c.column << " " << c.text;
    }
}

// A header click sorts by its column; a second click on it turns the order round (equal keys keep their
// arrival order both ways); with groups shown the rows are sorted inside their groups.
TEST_F(MailGridTest, HeaderClickSortsAndASecondClickTurnsTheOrder)
{
    struct Step
    {
        int column;
        std::vector<std::string> expected;
        bool ascending;
    };
    const Step steps[] = {
        {MailGridModel::kColSubject, {"s1", "s2", "s3", "s4"}, true},
        {MailGridModel::kColSubject, {"s4", "s3", "s2", "s1"}, false},
        {MailGridModel::kColFrom, {"s2", "s4", "s3", "s1"}, true},
        {MailGridModel::kColFrom, {"s1", "s3", "s2", "s4"}, false},
        {MailGridModel::kColDate, {"s3", "s2", "s4", "s1"}, true},
    };
    for (const Step& step : steps)
    {
        grid.SortByHeader(step.column);
        grid.Refresh();
        EXPECT_EQ(Shown(grid), step.expected) << step.column;
        EXPECT_EQ(grid.SortColumn(), step.column);
        EXPECT_EQ(grid.SortAscending(), step.ascending);
    }
    grid.SortByHeader(MailGridModel::kColDate); // newest first
    grid.ShowInGroups(true);                    // grouped by Date, the last arranged column
    grid.Refresh();
    EXPECT_EQ(Shown(grid), (std::vector<std::string>{"#Date: (none)", "s3", "#Date: 2024-03-01", "s2",
                                                     "#Date: 2024-03-02", "s1", "s4"}));
    grid.ShowInGroups(false);
    grid.SortByHeader(7);
    grid.SortByHeader(-1);
    EXPECT_EQ(grid.SortColumn(), MailGridModel::kColDate) << "no such column: nothing changes";
}

// The count of mail rows shown follows the filter and leaves the group headers out.
TEST_F(MailGridTest, ShownRowsFollowTheFilter)
{
    EXPECT_EQ(grid.ShownRowCount(), 4u);
    grid.SetFilter(MailGridModel::kColFrom, "ali");
    grid.ShowInGroups(true);
    grid.Refresh();
    EXPECT_EQ(grid.ShownRowCount(), 2u);
    EXPECT_GT(grid.EntryCount(), 2u);
    EXPECT_EQ(grid.RowCount(), 4u);
    grid.SetFilter(MailGridModel::kColFrom, "");
    grid.ShowInGroups(false);
    grid.Refresh();
    grid.AddRow(Mail("dave", "s5", OleDate::FromLocal(2024, 1, 1)));
    EXPECT_EQ(grid.ShownRowCount(), 5u);
    grid.Clear();
    EXPECT_EQ(grid.ShownRowCount(), 0u);
}

// Subjects that agree on long stretches, in case or in a prefix, keep the text order of their folded bytes
// (UTF-8 after ASCII), and equal subjects keep their arrival order in either direction.
TEST(MailGridOrder, SubjectsSortByFoldedBytesAndTiesKeepArrival)
{
    const std::vector<std::string> subjects = {"Report 2024 week 10",
                                               "report 2024 week 1",
                                               "REPORT 2024 WEEK 1",
                                               "Report",
                                               "",
                                               "\xC3\x84rger",
                                               "report 2024 week 1 ",
                                               "zebra",
                                               "abc",
                                               "abcd",
                                               "ABC"};
    MailGridModel grid;
    for (const auto& subject : subjects)
        grid.AddRow(Mail("x", subject.c_str(), OleDate::FromLocal(2024, 1, 1)));
    struct Case
    {
        bool ascending;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {true, {4, 8, 10, 9, 3, 1, 2, 6, 0, 7, 5}},
        {false, {5, 7, 0, 6, 1, 2, 3, 9, 8, 10, 4}},
    };
    for (const Case& c : cases)
    {
        grid.SortByHeader(MailGridModel::kColSubject);
        if (grid.SortAscending() != c.ascending)
            grid.SortByHeader(MailGridModel::kColSubject);
        grid.Refresh();
        std::vector<int> rows;
        for (size_t i = 0; i < grid.EntryCount(); ++i)
            rows.push_back(grid.EntryAt(i).row);
        EXPECT_EQ(rows, c.rows) << c.ascending;
    }
}

// Every arrangement of a larger folder, full of ties and of texts that share long prefixes, with and
// without groups and a filter, shows the rows in the order of a plain stable sort of the folded cells.
TEST(MailGridOrder, ArrangementsMatchAStableSortOfTheCells)
{
    std::mt19937 rng(7);
    // Tails of a few bytes: A-Z and a-z fold alike, NUL and bytes past ASCII sort by value.
    auto text = [&](const std::string& stem)
    {
        static const std::string_view kTail("aAbB \x80\0", 7);
        std::string t = stem;
        for (int n = static_cast<int>(rng() % 4); n > 0; --n)
            t.push_back(kTail[rng() % kTail.size()]);
        return t;
    };
    const std::string longList(700, 'r'); // a recipient list longer than any short cut of the key
    // Each row beside its cells' keys: the folded text, or the number the column orders by.
    struct Row
    {
        const MailItemDetail* mail;
        std::pair<std::string, double> key[2][MailGridModel::kColumnCount]; // [byGroup][column]
    };
    MailGridModel grid;
    std::vector<Row> rows;
    for (int i = 0; i < 2000; ++i)
    {
        auto m = Mail("", "", OleDate::Invalid(), static_cast<int>(rng() % 3));
        m->strFrom = text(rng() % 2 ? "sender" : "Sender number ");
        m->strTo = text(rng() % 3 ? "" : longList);
        m->strSubject = text(rng() % 2 ? "a subject that is long" : "A SUBJECT");
        if (rng() % 10)
            m->dtDate =
                OleDate::FromLocal(2024, 1, 1 + static_cast<int>(rng() % 3), static_cast<int>(rng() % 2));
        Row row{m.get(), {}};
        for (int column : {MailGridModel::kColFrom, MailGridModel::kColTo, MailGridModel::kColSubject})
            row.key[0][column] = row.key[1][column] = {LowerAscii(MailGridModel::ColumnText(*m, column)), 0};
        const double days = m->dtDate.IsValid() ? m->dtDate.Days() : -1e300;
        row.key[0][MailGridModel::kColDate].second = days;
        row.key[1][MailGridModel::kColDate].second =
            m->dtDate.IsValid() ? static_cast<double>(static_cast<int64_t>(days)) : days;
        row.key[0][MailGridModel::kColAttachment].second = m->nAttachmentCount;
        row.key[1][MailGridModel::kColAttachment].second = m->nAttachmentCount > 0;
        rows.push_back(std::move(row));
        grid.AddRow(std::move(m));
    }
    auto key = [](const Row& r, int column, bool byGroup) -> const auto&
    {
        return r.key[byGroup][column];
    };
    struct Case
    {
        std::vector<int> arrange; // Arrange By steps; with groups, each becomes the first level
        bool groups;
        int header; // a header click after them, -1 for none; twice turns the order round
        int clicks;
        const char* filter; // on Subject
    };
    using G = MailGridModel;
    const Case cases[] = {
        {{G::kColSubject}, false, -1, 0, ""},
        {{G::kColFrom}, false, G::kColFrom, 1, ""},
        {{G::kColTo}, false, -1, 0, ""},
        {{G::kColDate}, false, G::kColDate, 1, "a"},
        {{G::kColAttachment}, false, -1, 0, ""},
        {{G::kColSubject}, true, -1, 0, ""},
        {{G::kColSubject, G::kColFrom}, true, -1, 0, ""},
        {{G::kColDate, G::kColAttachment}, true, G::kColTo, 2, " "},
        {{G::kColTo}, true, G::kColSubject, 1, "b"},
    };
    for (const Case& c : cases)
    {
        grid.ShowInGroups(false);
        grid.SortByHeader(G::kColImportance); // alike for every row: arrival order either way
        for (int column : c.arrange)
        {
            if (c.groups && column == c.arrange.back())
                grid.ShowInGroups(true);
            grid.ArrangeBy(column);
        }
        for (int n = 0; n < c.clicks; ++n)
            grid.SortByHeader(c.header);
        grid.SetFilter(G::kColSubject, c.filter);
        grid.Refresh();

        std::vector<const Row*> expected;
        for (const Row& r : rows)
            if (r.key[0][G::kColSubject].first.find(c.filter) != std::string::npos)
                expected.push_back(&r);
        const std::vector<int> levels = grid.GroupColumns();
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const Row* a, const Row* b)
                         {
                             for (int column : levels)
                                 if (key(*a, column, true) != key(*b, column, true))
                                     return key(*a, column, true) < key(*b, column, true);
                             const auto ka = key(*a, grid.SortColumn(), false);
                             const auto kb = key(*b, grid.SortColumn(), false);
                             return grid.SortAscending() ? ka < kb : kb < ka;
                         });
        std::vector<const MailItemDetail*> shown;
        size_t headers = 0;
        for (size_t i = 0; i < grid.EntryCount(); ++i)
            if (grid.EntryAt(i).row < 0)
                ++headers;
            else
                shown.push_back(grid.RowAt(grid.EntryAt(i).row));
        const std::string name = std::to_string(c.arrange.front()) + (c.groups ? " grouped" : "");
        std::vector<const MailItemDetail*> expectedMails;
        for (const Row* r : expected)
            expectedMails.push_back(r->mail);
        EXPECT_TRUE(shown == expectedMails) << name;
        // A header wherever a level's key changes, and every level under it again.
        size_t expectedHeaders = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            for (size_t level = 0; level < levels.size(); ++level)
                if (i == 0 ||
                    key(*expected[i], levels[level], true) != key(*expected[i - 1], levels[level], true))
                {
                    expectedHeaders += levels.size() - level;
                    break;
                }
        EXPECT_EQ(headers, expectedHeaders) << name;
    }
}

// The text columns fill the grid's width in their base proportion; the picture columns and Date keep
// theirs; a narrow grid keeps every text column readable.
TEST(MailGridColumns, TextColumnsShareTheWidth)
{
    struct Case
    {
        int width;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {770, {40, 40, 40, 160, 160, 210, 120}}, // the base widths exactly
        {1300, {40, 40, 40, 320, 320, 420, 120}},
        {480, {40, 40, 40, 72, 72, 96, 120}},
        {200, {40, 40, 40, 70, 70, 70, 120}}, // too narrow: the grid scrolls sideways
    };
    for (const Case& c : cases)
    {
        const auto widths = MailGridModel::ColumnWidths(c.width);
        EXPECT_EQ(widths, c.widths) << c.width;
        int sum = 0;
        for (int w : widths)
            sum += w;
        if (c.width >= 770)
            EXPECT_EQ(sum, c.width) << c.width;
    }
}

TEST_F(MailGridTest, RowsArrivingLaterJoinTheOrderInForce)
{
    // With nothing in force a row shows at once; with an order it shows after the next refresh.
    grid.AddRow(Mail("dave", "s5", OleDate::FromLocal(2024, 1, 1)));
    EXPECT_EQ(grid.EntryCount(), 5u);
    grid.ArrangeBy(MailGridModel::kColDate);
    grid.Refresh();
    grid.AddRow(Mail("erin", "s6", OleDate::FromLocal(2023, 1, 1)));
    EXPECT_EQ(grid.EntryCount(), 5u);
    EXPECT_TRUE(grid.Refresh());
    EXPECT_EQ(Shown(grid), (std::vector<std::string>{"s3", "s6", "s5", "s2", "s4", "s1"}));
    EXPECT_FALSE(grid.Refresh());

    // A new folder empties the rows but keeps the arrangement.
    grid.Clear();
    EXPECT_EQ(grid.EntryCount(), 0u);
    EXPECT_EQ(grid.FirstRowPosition(), -1);
    EXPECT_EQ(grid.ArrangeColumn(), MailGridModel::kColDate);
}

} // namespace
} // namespace velquin
