// A Google Takeout export folder through the worker: the nodes of its mailboxes, label folders, contact
// files and task lists in the order of the walk, and what each node loads; the Tasks.json reader and the
// contact dates of the view.
#include "calendar/CalendarConversion.h"
#include "records/ShownDate.h"
#include "scan/CProgressThread.h"
#include "state/MailClientTable.h"
#include "support/AddressBookText.h"
#include "support/Corpus.h"
#include "support/MailFixtures.h"
#include "support/MemoryMessageStore.h"
#include "support/RecordingFrameServices.h"
#include "support/RecordingItemSink.h"
#include "support/TakeoutFixture.h"
#include "support/TempDir.h"
#include "takeout/CGoogleTakeOutReader.h"
#include "takeout/GoogleContactCard.h"
#include "takeout/GoogleTasksJson.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

std::string DayText(const OleDate& date)
{
    std::tm tm{};
    if (!IsShownDate(date) || !date.GetLocal(tm))
        return "-";
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// The local day of a UTC time, as the views show it.
std::string LocalDayOf(int year, int month, int day, int hour, int minute)
{
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = minute;
    return DayText(OleDate::FromTimeT(::timegm(&tm)));
}

struct Scanned
{
    test::TempDir dir;
    ConversionState state;
    test::RecordingFrameServices frame{state};

    // The export that make writes into the folder given (the shared fixture by default), scanned.
    explicit Scanned(const std::function<void(const fs::path&)>& make = [](const fs::path& root)
                     { test::MakeTakeoutFolder(root); })
    {
        make(dir / "Takeout");
        state.m_selection.m_nChosenClient = kClientGoogleTakeout;
        state.m_selection.m_strSelectedPath = (dir / "Takeout").string();
        CProgressThread scan(state, frame);
        scan.m_nMode = kModeScan;
        scan.Run();
    }

    // The node's outline line and the items it loads: mail subjects, contact names, task subjects with
    // their due days.
    std::vector<std::pair<std::string, std::vector<std::string>>> LoadEveryNode()
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (TreeItem item : frame.Tree().Walk(state.m_scan.m_hScanRootItem))
        {
            if (item == state.m_scan.m_hScanRootItem)
                continue;
            int depth = 0;
            for (TreeItem p = frame.Tree().GetParent(item); p != state.m_scan.m_hScanRootItem;
                 p = frame.Tree().GetParent(p))
                ++depth;
            const auto node = frame.Tree().GetNode(item);
            state.m_scan.m_pSelectedFolder = node->data;
            state.m_scan.m_hSelectedFolderItem = item;
            const size_t before = frame.CallsStartingWith("AddMailRow").size();
            CProgressThread load(state, frame);
            load.m_nMode = kModeLoadFolder;
            load.Run();
            std::vector<std::string> items;
            const auto rows = frame.CallsStartingWith("AddMailRow");
            for (size_t i = before; i < rows.size(); ++i)
                items.push_back(rows[i].substr(rows[i].find(' ', 11) + 1));
            if (node->data.nKind == kFolderContacts)
                for (const ContactsDetailsData& card : state.m_views.m_arrContacts)
                    items.push_back(card.m_strName);
            if (node->data.nKind == kFolderTasks)
                for (const auto& task : state.m_views.m_arrTasks)
                    items.push_back(task->strSubject + " due " + DayText(task->dtDue));
            out.emplace_back(std::string(size_t(depth) * 2, ' ') + node->text, items);
        }
        return out;
    }

    // The path of the folder selected after the scan, by the texts of its nodes ("Old/Inbox"); empty
    // when the scan named none.
    std::string InitialFolder()
    {
        std::string path;
        for (TreeItem a = state.m_scan.m_hInitialFolderItem; a != 0 && a != state.m_scan.m_hScanRootItem;
             a = frame.Tree().GetParent(a))
            path = frame.Tree().GetNode(a)->text + (path.empty() ? "" : "/" + path);
        return path;
    }
};

std::string Mail(const std::string& subject, const std::string& labels = "")
{
    return test::FixtureMessage("a@example.org", subject, "Mon, 04 Mar 2024 10:00:00 +0000", "text", "",
                                labels);
}

} // namespace

// Nodes come in the walk's order (folders and files by name), each mailbox file holds its label folders,
// whose "All mail" lists the mail no label folder lists and the others their labels' mail: a first
// message without labels is kept,
// "A/N" and "B/N" are two folders with their own mail, a UTF-8 label is a folder of its name, Gmail's
// states make none. Contact files load their cards, task lists their tasks (due on the due day, else the
// scheduled start, never the time of the last change); the task whose title is a number is read without
// a title and the log names it.
TEST(TakeoutReader, ScansAnExportIntoNodesThatLoadTheirItems)
{
    Scanned s;
    using Items = std::vector<std::string>;
    const std::vector<std::pair<std::string, Items>> expected = {
        {"contacts.csv", {"Carl Dahl", "Dora Eik"}},
        {"My Contacts.vcf", {"Anna Berg", "J\xC3\xBCrgen M\xC3\xBCller"}},
        {"All mail Including Spam and Trash", {}},
        {"  A", {}},
        {"    N", {"Nested A"}},
        {"  All mail", {"No labels"}},
        {"  B", {}},
        {"    N", {"Nested B"}},
        {"  Inbox", {"Inbox mail", "Work mail"}},
        {"  Sent", {"Sent mail"}},
        {"  Work", {}},
        {"    2023", {"Work mail"}},
        {"  \xC3\x89t\xC3\xA9", {"Labelled \xC3\xA9t\xC3\xA9"}},
        {"Archive", {}},
        {"  All mail", {"Old unread"}},
        {"  Inbox", {"Old inbox mail"}},
        {"My Tasks Task",
         {"Pay rent due 2024-05-01", "Dentist due " + LocalDayOf(2024, 5, 2, 14, 30), " due -"}},
        {"Shopping Task", {"Milk due -"}},
    };
    EXPECT_EQ(s.LoadEveryNode(), expected);
    const auto logs = s.frame.CallsStartingWith("AddLogWarning");
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                            [](const std::string& l)
                            {
                                return l.find("task list \"My Tasks Task\": 1 task read with repairs; the "
                                              "first, at byte ") != std::string::npos &&
                                       l.find(": WrongType at byte ") != std::string::npos &&
                                       l.find(": \"title\" is the number 7, not text: left empty") !=
                                           std::string::npos;
                            }))
        << ::testing::PrintToString(logs);
}

// A second scan of the same export (a new scan root) lists every mail once: the label index of the first
// is dropped, not added to.
TEST(TakeoutReader, ASecondScanListsNothingTwice)
{
    Scanned s;
    CProgressThread again(s.state, s.frame);
    again.m_nMode = kModeScan;
    again.Run();
    const auto nodes = s.LoadEveryNode();
    const auto inbox =
        std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.first == "  Inbox"; });
    ASSERT_NE(inbox, nodes.end());
    EXPECT_EQ(inbox->second, (std::vector<std::string>{"Inbox mail", "Work mail"}));
}

// A folder that holds mailbox files without an extension, in it or below it, is a node that holds them
// (nothing to load of its own): two "Inbox" files of "Old" and "New" are two inboxes in two folders. Any
// other file of such a folder is a node below it; the files of a folder that is no node go directly under
// the scan root.
TEST(TakeoutReader, FoldersOfMailboxFilesWithoutExtensionHoldThem)
{
    Scanned s(
        [](const fs::path& root)
        {
            test::WriteFixtureFile(root / "Old" / "Inbox", Mail("Old inbox"));
            test::WriteFixtureFile(root / "Old" / "Archive" / "2019", Mail("Archived 2019"));
            test::WriteFixtureFile(root / "New" / "Inbox", Mail("New inbox"));
            test::WriteFixtureFile(root / "New" / "contacts.vcf",
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
            test::WriteFixtureFile(root / "Other" / "Contacts" / "friends.vcf",
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo Chen\r\nEND:VCARD\r\n");
            test::WriteFixtureFile(root / "Other" / "notes.txt", "Not a mailbox\n" + std::string(100, 'x'));
        });
    using Items = std::vector<std::string>;
    const std::vector<std::pair<std::string, Items>> expected = {
        {"New", {}},
        {"  Inbox", {"New inbox"}},
        {"  contacts.vcf", {"Ann Lee"}},
        {"Old", {}},
        {"  Inbox", {"Old inbox"}},
        {"  Archive", {}},
        {"    2019", {"Archived 2019"}},
        {"friends.vcf", {"Bo Chen"}},
    };
    EXPECT_EQ(s.LoadEveryNode(), expected);
    for (TreeItem item : s.frame.Tree().Walk(s.state.m_scan.m_hScanRootItem))
        if (const auto node = s.frame.Tree().GetNode(item); node->text == "New" || node->text == "Old")
            EXPECT_EQ(node->data.nEmpty, 1) << node->text << " loads nothing of its own";
}

// In an export folder every label is a folder of its own name: no "Junk" becomes "Spam", no "Draft"
// "Drafts", no "sent" "Sent", and labels that differ only in case are two folders.
TEST(TakeoutReader, LabelsKeepTheirOwnNames)
{
    Scanned s(
        [](const fs::path& root)
        {
            test::WriteFixtureFile(root / "Mail" / "Mail.mbox",
                                   Mail("Junk mail", "Junk") + Mail("Draft mail", "Draft") +
                                       Mail("Lower sent", "sent") + Mail("Upper work", "Work") +
                                       Mail("Lower work", "work"));
        });
    using Items = std::vector<std::string>;
    const std::vector<std::pair<std::string, Items>> expected = {
        {"Mail", {}},
        {"  Draft", {"Draft mail"}},
        {"  Junk", {"Junk mail"}},
        {"  Work", {"Upper work"}},
        {"  sent", {"Lower sent"}},
        {"  work", {"Lower work"}},
    };
    EXPECT_EQ(s.LoadEveryNode(), expected);
}

// The folder selected after the scan: the last node named exactly "Inbox" (a label folder or a mailbox
// file), else the first named "Sent" in any case; an inbox spelled otherwise is none.
TEST(TakeoutReader, TheFolderSelectedAfterTheScan)
{
    struct Case
    {
        const char* id;
        std::vector<std::pair<std::string, std::string>> files; // path below the export, its messages
        std::string selected;
    };
    const Case cases[] = {
        {"Inbox and Sent", {{"Mail/All.mbox", Mail("a", "Sent") + Mail("b", "Inbox")}}, "All/Inbox"},
        {"an Inbox after a Sent",
         {{"Mail/A.mbox", Mail("a", "Sent")}, {"Mail/B.mbox", Mail("b", "Inbox")}},
         "B/Inbox"},
        {"a later Inbox",
         {{"Mail/A.mbox", Mail("a", "Inbox")}, {"Mail/B.mbox", Mail("b", "Inbox")}},
         "B/Inbox"},
        {"sent spelled in capitals", {{"Mail/All.mbox", Mail("a", "SENT") + Mail("b", "Work")}}, "All/SENT"},
        {"inbox spelled in lower case", {{"Mail/All.mbox", Mail("a", "inbox") + Mail("b", "Work")}}, ""},
        {"mailbox files named Inbox", {{"New/Inbox", Mail("a")}, {"Old/Inbox", Mail("b")}}, "Old/Inbox"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Scanned s(
            [&](const fs::path& root)
            {
                for (const auto& [file, bytes] : c.files)
                    test::WriteFixtureFile(root / file, bytes);
            });
        EXPECT_EQ(s.InitialFolder(), c.selected);
    }
}

// The due date: the due day, else the start of the current scheduled entry; the start is the day the
// task was made. A member of the wrong type is left empty and named on its task, which is read; an
// element that is no task is named with its list; lists of one title are one list; a file that is no
// JSON object reads nothing and says so.
TEST(TakeoutReader, ReadsTasksJson)
{
    const std::string text = R"({"items": [
      {"title": "A", "items": [
        {"title": "due", "due": "2024-05-01T00:00:00.000Z", "updated": "2024-06-01T00:00:00.000Z",
         "status": "completed", "completed": "2024-05-02T08:00:00.000Z"},
        {"title": "scheduled", "scheduled_time": [{"start": "2024-05-03T10:00:00+02:00"}]},
        {"title": "updated only", "updated": "2024-06-01T00:00:00.000Z", "created": "2024-04-02T23:00:00Z"},
        "not a task",
        {"title": "bad due", "due": 5}
      ]},
      {"title": "B"},
      {"title": "A", "items": [{"title": "second A"}]}
    ]})";
    const GoogleTasksFile file = ParseGoogleTasksJson(text);
    EXPECT_EQ(file.strError, "");
    EXPECT_TRUE(file.arrNotRead.empty());
    ASSERT_EQ(file.arrLists.size(), 2u);
    EXPECT_EQ(file.arrLists[1].strTitle, "B");
    const std::vector<GoogleTaskRecord>& a = file.arrLists[0].arrTasks;
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[3].strTitle, "bad due");
    EXPECT_EQ(a[3].nOffset, text.find("{\"title\": \"bad due\""));
    EXPECT_EQ(RepairTexts(a[3].arrRepairs),
              (std::vector<std::string>{"WrongType at byte " + std::to_string(text.find("5}")) +
                                        ": \"due\" is the number 5, not text: left empty"}));
    EXPECT_EQ(a[4].strTitle, "second A");
    EXPECT_EQ(RepairTexts(file.arrLists[0].arrNotRead),
              (std::vector<std::string>{"NotAnObject at byte " + std::to_string(text.find("\"not a task\"")) +
                                        ": task 4 is text, not an object: not read"}));

    const struct
    {
        size_t task;
        std::string due, start;
        int completed;
    } cases[] = {
        {0, "2024-05-01", "-", 1},
        {1, "-", "-", 0}, // no entry marked current: no scheduled start
        {2, "-", "2024-04-02", 0},
    };
    for (const auto& c : cases)
    {
        const TasksItem row = MakeTasksItem(GoogleTaskTodo(a[c.task]));
        EXPECT_EQ(DayText(row.dtDue), c.due) << a[c.task].strTitle;
        EXPECT_EQ(DayText(row.dtStart), c.start) << a[c.task].strTitle;
        EXPECT_EQ(row.nCompleted, c.completed) << a[c.task].strTitle;
    }

    for (const char* text : {"", "[1, 2]", "\"text\"", "nonsense"})
    {
        const GoogleTasksFile none = ParseGoogleTasksJson(text);
        EXPECT_NE(none.strError, "") << text;
        EXPECT_TRUE(none.arrLists.empty() && none.arrNotRead.empty()) << text;
    }
}

// Every value JSON allows is read, whatever its type or size: the task it is in is read, an odd value
// named with its offset on that task (the member left empty, a date that is none not used), half a
// surrogate pair read as U+FFFD; what is no task or list is named where it is. Each row is one task of
// one list; "@text@" in an expected line is the offset of that text in the file.
TEST(TakeoutReader, ReadsEveryTaskAroundOddValues)
{
    // Deeper than a stack holds as frames of a reader that recursed: nesting costs no stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const struct
    {
        std::string task;
        std::string title;
        std::vector<std::string> repairs;
    } rows[] = {
        {R"({"title": "Lone \ud800 high"})",
         "Lone \xEF\xBF\xBD high",
         {"LoneSurrogate at byte @\\ud800@: half a UTF-16 surrogate pair (\\ud800) in \"title\", read as "
          "U+FFFD"}},
        {R"({"title": "Low \udc00 and high \ud801\u0041", "notes": "\udbff"})",
         "Low \xEF\xBF\xBD and high \xEF\xBF\xBD"
         "A",
         {"LoneSurrogate 3 times, first at bytes @\\udc00@, @\\ud801@, @\\udbff@: half a UTF-16 surrogate "
          "pair (\\udc00) in \"title\", read as U+FFFD"}},
        {R"({"title": "Pair \ud83d\ude00"})", "Pair \xF0\x9F\x98\x80", {}},
        {R"({"title": "Huge due", "due": 1e308})",
         "Huge due",
         {"WrongType at byte @1e308@: \"due\" is the number 1e308, not text: left empty"}},
        {R"({"title": "Past a double", "due": -1e400})",
         "Past a double",
         {"WrongType at byte @-1e400@: \"due\" is the number -1e400, not text: left empty"}},
        {R"({"title": {"text": "object title"}, "id": "c"})",
         "",
         {"WrongType at byte @{\"text\"@: \"title\" is an object, not text: left empty"}},
        {R"({"title": "Deep notes", "notes": )" + deep + "}",
         "Deep notes",
         {"WrongType at byte @[[[@: \"notes\" is an array, not text: left empty"}},
        {R"({"title": "Odd status", "status": true})",
         "Odd status",
         {"WrongType at byte @true@: \"status\" is true, not text: left empty"}},
        {R"({"title": "Soon", "due": "soon"})",
         "Soon",
         {"NotADate at byte @\"soon\"@: \"due\" is \"soon\", which is no date: not used"}},
        {R"({"title": "Touched", "updated": "yesterday"})",
         "Touched",
         {"NotADate at byte @\"yesterday\"@: \"updated\" is \"yesterday\", which is no date: not used"}},
        {R"({"title": {"x": 1}, "title": "Last title wins"})", "Last title wins", {}},
        {R"({"title": "Odd schedule", "scheduled_time": [7, {"current": "yes", "start": "2024-05-03T10:00:00Z"},
                                                       {"current": true, "start": 55}]})",
         "Odd schedule",
         {"WrongType at byte @7, {@: an entry of \"scheduled_time\" is the number 7, not an object: passed "
          "over",
          "WrongType at byte @\"yes\"@: \"current\" of an entry of \"scheduled_time\" is text, not true or "
          "false: taken as false",
          "WrongType at byte @55@: \"start\" of an entry of \"scheduled_time\" is the number 55, not text: "
          "left out"}},
        {R"({"title": "Good Task", "due": "2024-05-01T00:00:00.000Z"})", "Good Task", {}},
    };
    std::string text = R"({"items": [{"title": "Odd", "items": [)";
    for (const auto& row : rows)
        text += row.task + ", ";
    text += R"(4242]}, 77, {"title": ["x"], "items": [{"title": "In a list without title"}]}]})";
    const auto expand = [&](std::string line)
    {
        for (size_t at; (at = line.find('@')) != std::string::npos;)
        {
            const size_t end = line.find('@', at + 1);
            line.replace(at, end - at + 1, std::to_string(text.find(line.substr(at + 1, end - at - 1))));
        }
        return line;
    };

    const GoogleTasksFile file = ParseGoogleTasksJson(text);
    EXPECT_EQ(file.strError, "");
    ASSERT_EQ(file.arrLists.size(), 2u);
    const GoogleTaskList& odd = file.arrLists[0];
    ASSERT_EQ(odd.arrTasks.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].task.substr(0, 60));
        EXPECT_EQ(odd.arrTasks[i].strTitle, rows[i].title);
        std::vector<std::string> expected;
        for (const std::string& line : rows[i].repairs)
            expected.push_back(expand(line));
        EXPECT_EQ(RepairTexts(odd.arrTasks[i].arrRepairs), expected);
    }
    EXPECT_EQ(odd.arrTasks[3].strDue, "");
    EXPECT_EQ(odd.arrTasks[8].strDue, "soon");
    EXPECT_EQ(odd.arrTasks.back().strDue, "2024-05-01T00:00:00.000Z");
    EXPECT_EQ(RepairTexts(odd.arrNotRead),
              (std::vector<std::string>{expand("NotAnObject at byte @4242@: task " +
                                               std::to_string(std::size(rows) + 1) +
                                               " is the number 4242, not an object: not read")}));
    EXPECT_EQ(
        RepairTexts(file.arrNotRead),
        (std::vector<std::string>{expand("NotAnObject at byte @77@: task list 2 is the number 77, not an "
                                         "object: not read")}));
    const GoogleTaskList& untitled = file.arrLists[1];
    EXPECT_EQ(untitled.strTitle, "");
    ASSERT_EQ(untitled.arrTasks.size(), 1u);
    EXPECT_EQ(
        RepairTexts(untitled.arrRepairs),
        (std::vector<std::string>{expand("WrongType at byte @[\"x\"]@: the list's \"title\" is an array, not "
                                         "text: read as a list without title")}));
}

// Tasks that share one id are as many tasks (an export may hold copies; none is dropped for its id),
// beside the odd values of one file: all 10,011 tasks of it are read, "Good Task" with its due day.
TEST(TakeoutReader, ReadsEveryTaskOfAHostileTasksJson)
{
    std::string text = R"({"items": [{"title": "Hostile", "items": [{"title": "Lone \ud800", "id": "a"},)"
                       R"({"title": "Huge due", "id": "b", "due": 1e308}, {"title": {"x": 1}, "id": "c"},)"
                       R"({"title": "Deep notes", "id": "d", "notes": )" +
                       std::string(5000, '[') + std::string(5000, ']') +
                       R"(}, {"title": "Good Task", "id": "e", "due": "2024-05-01T00:00:00.000Z"})";
    for (int i = 0; i < 10000; ++i)
        text += R"(, {"title": "Same id", "id": "same"})";
    for (int i = 0; i < 6; ++i)
        text += R"(, {"title": "Tail", "id": "t)" + std::to_string(i) + "\"}";
    text += "]}]}";
    const GoogleTasksFile file = ParseGoogleTasksJson(text);
    EXPECT_EQ(file.strError, "");
    EXPECT_TRUE(file.arrNotRead.empty());
    ASSERT_EQ(file.arrLists.size(), 1u);
    const std::vector<GoogleTaskRecord>& tasks = file.arrLists[0].arrTasks;
    ASSERT_EQ(tasks.size(), 10011u);
    EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(),
                            [](const GoogleTaskRecord& t) { return t.strId == "same"; }),
              10000);
    EXPECT_EQ(tasks[4].strTitle, "Good Task");
    EXPECT_EQ(DayText(MakeTasksItem(GoogleTaskTodo(tasks[4])).dtDue), "2024-05-01");
    EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(),
                            [](const GoogleTaskRecord& t) { return !t.arrRepairs.empty(); }),
              4);
}

// Where the text stops being JSON the read stops, and says where: every list and task before it is read
// (a task it cuts is not), the rest is named as not read, also text after the top object. Every prefix
// of a file reads a prefix of its tasks, and only the whole file reads without such a line.
TEST(TakeoutReader, ReadsTasksJsonUpToWhereItStopsBeingJson)
{
    const std::string text = R"({"items": [{"title": "A", "items": [{"title": "one"}, {"title": "two"}]},)"
                             R"( {"title": "B", "items": [{"title": "three", "notes": "x\ud800"}]}]})";
    const auto titles = [](const GoogleTasksFile& file)
    {
        std::vector<std::string> out;
        for (const GoogleTaskList& list : file.arrLists)
            for (const GoogleTaskRecord& task : list.arrTasks)
                out.push_back(list.strTitle + "/" + task.strTitle);
        return out;
    };
    const std::vector<std::string> all = titles(ParseGoogleTasksJson(text));
    ASSERT_EQ(all, (std::vector<std::string>{"A/one", "A/two", "B/three"}));
    for (size_t length = 0; length < text.size(); ++length)
    {
        const GoogleTasksFile file = ParseGoogleTasksJson(text.substr(0, length));
        const std::vector<std::string> read = titles(file);
        ASSERT_LE(read.size(), all.size()) << length;
        EXPECT_TRUE(std::equal(read.begin(), read.end(), all.begin())) << length;
        const bool named = !file.strError.empty() ||
                           std::any_of(file.arrNotRead.begin(), file.arrNotRead.end(),
                                       [&](const ItemRepair& r)
                                       { return r.code == RepairCode::NotJson && r.nOffset <= length; });
        EXPECT_TRUE(named) << length;
    }

    // Text after the top object is not read either; what came before it all is.
    const GoogleTasksFile after = ParseGoogleTasksJson(text + ", {\"items\": []}");
    EXPECT_EQ(titles(after), all);
    EXPECT_EQ(after.strError, "");
    ASSERT_EQ(after.arrNotRead.size(), 1u);
    EXPECT_EQ(after.arrNotRead[0].nOffset, text.size());

    const std::string broken = R"({"items": [{"title": "A", "items": [{"title": "one"}, {"title": "two"},)"
                               R"( {"title": "cut" oops}, {"title": "after"}]}]})";
    const GoogleTasksFile file = ParseGoogleTasksJson(broken);
    EXPECT_EQ(titles(file), (std::vector<std::string>{"A/one", "A/two"}));
    ASSERT_EQ(file.arrNotRead.size(), 1u);
    EXPECT_EQ(file.arrNotRead[0].code, RepairCode::NotJson);
    EXPECT_EQ(file.arrNotRead[0].nOffset, broken.find("oops"));
    EXPECT_NE(file.arrNotRead[0].strDetail.find("the rest of the file is not read, from task 3 of task list "
                                                "\"A\" on"),
              std::string::npos)
        << file.arrNotRead[0].strDetail;
}

// A file that cannot be read, or one past the size a task file is read up to, is named with why and
// not read.
TEST(TakeoutReader, NamesATasksJsonThatIsNotRead)
{
    EXPECT_EQ(ReadGoogleTasksJson("/nonexistent/Tasks.json").strError,
              "the file could not be read (No such file or directory)");
    test::TempDir dir;
    const fs::path big = dir / "Tasks.json";
    test::WriteFixtureFile(big, "{}");
    fs::resize_file(big, kMaxTasksJsonBytes + 1); // sparse: no disk is used
    EXPECT_EQ(ReadGoogleTasksJson(big.string()).strError,
              "the file is larger than 512 MiB, the most a task file is read up to");
}

// RFC 3339 times with fractions and offsets; days; what does not read stays unset.
TEST(TakeoutReader, ParsesGoogleTimes)
{
    const struct
    {
        const char* text;
        bool asDay;
        int64_t seconds; // -1: unset
    } cases[] = {
        {"2024-05-01T00:00:00.000Z", true, 1714521600},
        {"2024-05-01T09:30:15.123Z", false, 1714555815},
        {"2024-05-01T09:30:15+02:00", false, 1714548615},
        {"2024-05-01", false, 1714521600},
        {"2024-13-01", false, -1},
        {"yesterday", false, -1},
        {"", true, -1},
    };
    for (const auto& c : cases)
    {
        const CalendarTime t = ParseGoogleTime(c.text, c.asDay);
        EXPECT_EQ(t.bSet ? t.nMicros / 1000000 : -1, c.seconds) << c.text;
    }
}

// The corpus's contact files through the Takeout loading (file -> cards): every vCard's name, e-mail
// addresses and phone numbers as python3-vobject reads them; every CSV record's name and first e-mail
// address among the fields Python's csv module reads for it.
TEST(TakeoutReader, CorpusContactFilesAgreeWithPython)
{
    const fs::path corpus = test::CorpusFolder();
    if (!fs::exists(corpus) || test::RunTool("/usr/bin/python3 -c 'import vobject'").m_nExit != 0)
        GTEST_SKIP() << "no shared corpus or no python3-vobject";
    for (const char* name : {"comm-central/addrbook/export-v21.vcf", "comm-central/addrbook/export-v40.vcf",
                             "libical/test.vcf", "libical/leaktest.vcf", "libical/user-cal.vcf"})
    {
        SCOPED_TRACE(name);
        const AddressBookContents book = CGoogleTakeOutReader::ReadContactFile((corpus / name).string());
        EXPECT_EQ(book.strError, "");
        std::string ours;
        for (const ContactCard& card : book.arrCards)
        {
            std::string emails, phones;
            for (CardField f : {CardField::Email1, CardField::Email2, CardField::Email3})
                if (!card.Get(f).empty())
                    emails += (emails.empty() ? "" : ",") + card.Get(f);
            std::vector<std::string> numbers;
            for (CardField f :
                 {CardField::HomePhone, CardField::WorkPhone, CardField::MobilePhone, CardField::MainPhone,
                  CardField::OtherPhone, CardField::HomeFax, CardField::WorkFax, CardField::Pager})
                if (std::string n = card.Get(f); !n.empty())
                {
                    n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                    numbers.push_back(n);
                }
            std::sort(numbers.begin(), numbers.end());
            for (const std::string& n : numbers)
                phones += (phones.empty() ? "" : ",") + n;
            ours += card.Get(CardField::DisplayName) + "\t" + emails + "\t" + phones + "\n";
        }
        const test::ToolOutput vobject = test::VCardFactsByVobject(corpus / name);
        ASSERT_EQ(vobject.m_nExit, 0);
        EXPECT_EQ(ours, vobject.m_strOut);
    }

    const fs::path csv = corpus / "comm-central/import/basic_csv_addressbook.csv";
    const AddressBookContents book = CGoogleTakeOutReader::ReadContactFile(csv.string());
    const test::ToolOutput python = test::RunTool(
        "/usr/bin/python3 " + test::ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/contacts/csv_facts.py") +
        " " + test::ShellQuote(csv));
    ASSERT_EQ(python.m_nExit, 0);
    std::vector<std::string> records;
    std::istringstream lines(python.m_strOut);
    for (std::string line; std::getline(lines, line);)
        records.push_back("\t" + line + "\t");
    ASSERT_EQ(book.arrCards.size() + 1, records.size()) << python.m_strOut; // the header row is no contact
    for (size_t i = 0; i < book.arrCards.size(); ++i)
        for (CardField f : {CardField::DisplayName, CardField::Email1})
        {
            ASSERT_NE(book.arrCards[i].Get(f), "");
            EXPECT_NE(records[i + 1].find("\t" + book.arrCards[i].Get(f) + "\t"), std::string::npos)
                << CardFieldName(f) << " of card " << i;
        }
}

// A save waits on the window at most ten times a second, however long the list: every task is written,
// the progress names the first task at once and the last at the end; a stop request ends the save
// before the next task.
TEST(TakeoutReader, SavesReportProgressThrottled)
{
    test::TempDir dir;
    std::string json = R"({"items": [{"title": "Many", "items": [)";
    for (int i = 0; i < 1000; ++i)
        json += (i ? "," : "") + std::string(R"({"title": "task )") + std::to_string(i) + "\"}";
    test::WriteFixtureFile(dir / "Tasks.json", json + "]}]}");
    ConversionState state; // the recording frame's; the reader sees only its handles
    test::RecordingFrameServices frame{state};
    std::atomic<bool> stop{false};
    std::vector<std::string> reported;
    CGoogleTakeOutReader reader(
        {frame, stop, ProgressSink([&](const std::string& item) { reported.push_back(item); })});
    const stParentChildRelationShip node{.strName = "Many Task",
                                         .strPath = (dir / "Tasks.json").string(),
                                         .strText = "Many",
                                         .nKind = kFolderTasks};
    test::RecordingItemSink written;

    const auto start = std::chrono::steady_clock::now();
    reader.SaveTasks(node, written);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(written.lines.size(), 1000u);
    ASSERT_GE(reported.size(), 2u);
    EXPECT_LE(reported.size(), 2u + static_cast<size_t>(elapsed / ProgressThrottle::kInterval));
    EXPECT_EQ(reported.front(), "task 0");
    EXPECT_EQ(reported.back(), "task 999");

    stop = true;
    written.lines.clear();
    reader.SaveTasks(node, written);
    EXPECT_TRUE(written.lines.empty());
}
