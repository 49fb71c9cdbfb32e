// A Google Takeout export folder through the worker: the nodes of its mailboxes, label folders, contact
// files and task lists in the order of the walk, and what each node loads; the Tasks.json reader and the
// contact dates of the view.
#include "calendar/CalendarConversion.h"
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
// scheduled start, never the time of the last change); the malformed task is left out and logged.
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
        {"My Tasks Task", {"Pay rent due 2024-05-01", "Dentist due " + LocalDayOf(2024, 5, 2, 14, 30)}},
        {"Shopping Task", {"Milk due -"}},
    };
    EXPECT_EQ(s.LoadEveryNode(), expected);
    const auto logs = s.frame.CallsStartingWith("AddLogWarning");
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                            [](const std::string& l)
                            { return l.find("task 3: \"title\" is no text") != std::string::npos; }))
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
// task was made. A task that is not an object or has a member of the wrong type is skipped and named;
// lists of one title are one list; a file that is no JSON object reads nothing and says so.
TEST(TakeoutReader, ReadsTasksJson)
{
    const GoogleTasksFile file = ParseGoogleTasksJson(R"({"items": [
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
    ]})");
    EXPECT_EQ(file.strError, "");
    ASSERT_EQ(file.arrLists.size(), 2u);
    EXPECT_EQ(file.arrLists[1].strTitle, "B");
    const std::vector<GoogleTaskRecord>& a = file.arrLists[0].arrTasks;
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[3].strTitle, "second A");
    EXPECT_EQ(file.arrSkipped, (std::vector<std::string>{"task list \"A\", task 4: the task is no object",
                                                         "task list \"A\", task 5: \"due\" is no text"}));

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

    for (const char* text : {"", "[1, 2]", "{\"items\": [", "\"text\""})
        EXPECT_NE(ParseGoogleTasksJson(text).strError, "") << text;
    EXPECT_EQ(ReadGoogleTasksJson("/nonexistent/Tasks.json").strError, "the file could not be opened");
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
