// The conversion log of a scan, road by road (each client's scan through the worker, and chosen files):
// every mailbox the scan found has one row whose path names it, whose size and mail count are its own,
// and whose times read as log times, also for the second row of one scan; a warning of the scan or of a
// folder load is a line of its own, never a file's row.
#include "engine/TimeText.h"
#include "frame/ConversionLog.h"
#include "frame/FormatFileSize.h"
#include "scan/CProgressThread.h"
#include "state/MailClientTable.h"
#include "support/MailFixtures.h"
#include "support/RecordingFrameServices.h"
#include "support/TakeoutFixture.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <regex>

namespace velquin
{
namespace
{
namespace fs = std::filesystem;

// Adds the rows as the window does.
class LoggingFrame : public test::RecordingFrameServices
{
public:
    explicit LoggingFrame(ConversionState& state) : RecordingFrameServices(state), m_log(state) {}
    void AddLogLine(const std::string& text) override
    {
        RecordingFrameServices::AddLogLine(text);
        AddJobLogLine(m_log, text, GetCurrentTimeText());
    }
    void AddLogWarning(const std::string& text) override
    {
        RecordingFrameServices::AddLogWarning(text);
        AddLogWarningLine(m_log, text);
    }

private:
    ConversionState& m_log;
};

struct ExpectedRow
{
    std::string path;   // below the test's folder
    int64_t bytes = -1; // -1: the file's own size
    int64_t mails = 0;  // 0: no count line
};

std::string Own(const std::string& mbox)
{
    return mbox.substr(mbox.find('\n') + 1);
}

std::string Mail(const std::string& subject)
{
    return test::FixtureMessage("a@example.org", subject, "Mon, 04 Mar 2024 10:00:00 +0000",
                                "Text of " + subject);
}

void Write(const fs::path& path, const std::string& bytes)
{
    test::WriteFixtureFile(path, bytes);
}

std::string Emlx(const std::string& message)
{
    return std::to_string(message.size()) + "\n" + message + "<?xml version=\"1.0\"?><plist/>";
}

TEST(ScanLogRows, EveryRoadLogsEachMailboxWithItsOwnFacts)
{
    const std::regex time("^Scanning (started|completed) on: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9], "
                          "[0-9]{4}  at [0-9]{2}:[0-9]{2}:[0-9]{2}$");
    const struct
    {
        const char* road;
        int client; // position in the start dialog's list
        std::function<void(const fs::path&)> make;
        std::vector<std::string> chosenFiles; // scanned one by one; empty: the folder is scanned
        std::vector<ExpectedRow> rows;
        size_t warnings;
    } cases[] = {
        {"thunderbird profile",
         1,
         [](const fs::path& d) { test::MakeThunderbirdProfile(d); },
         {},
         {{"Mail/Local Folders/Inbox"},
          {"Mail/Local Folders/Inbox.sbd/Work"},
          {"Mail/Local Folders/Sent"},
          {"Mail/Local Folders/Trash"}},
         0},
        {"chosen files",
         1,
         [](const fs::path& d)
         {
             Write(d / "a.mbox", Mail("one") + Mail("two"));
             Write(d / "b", Mail("three"));
         },
         {"a.mbox", "b"},
         {{"a.mbox"}, {"b"}},
         0},
        {"mbx",
         4,
         [](const fs::path& d)
         {
             Write(d / "In.mbx", Mail("one") + Mail("two"));
             Write(d / "Out.mbx", Mail("three"));
         },
         {},
         {{"In.mbx"}, {"Out.mbx"}},
         0},
        {"mac mbox",
         6,
         [](const fs::path& d)
         {
             Write(d / "Entourage" / "Inbox", Mail("one") + Mail("two"));
             Write(d / "Top", Mail("three"));
         },
         {},
         {{"Entourage/Inbox"}, {"Top"}},
         0},
        {"apple mail emlx",
         7,
         [](const fs::path& d)
         {
             Write(d / "Inbox.mbox" / "Messages" / "1.emlx", Emlx(Own(Mail("one"))));
             Write(d / "Inbox.mbox" / "Messages" / "2.emlx", Emlx(Own(Mail("two"))));
             Write(d / "Sent.mbox" / "Messages" / "3.emlx", Emlx(Own(Mail("three"))));
         },
         {},
         {{"Inbox.mbox", int64_t(Emlx(Own(Mail("one"))).size() + Emlx(Own(Mail("two"))).size()), 2},
          {"Sent.mbox", int64_t(Emlx(Own(Mail("three"))).size()), 1}},
         0},
        {"apple mail mbox",
         7,
         [](const fs::path& d)
         {
             Write(d / "Inbox.mbox" / "mbox", Mail("one") + Mail("two"));
             Write(d / "Sent.mbox" / "mbox", Mail("three"));
         },
         {},
         {{"Inbox.mbox/mbox"}, {"Sent.mbox/mbox"}},
         0},
        {"claws mail",
         11,
         [](const fs::path& d)
         {
             Write(d / "inbox" / "1", Own(Mail("one")));
             Write(d / "inbox" / "2", Own(Mail("two")));
             Write(d / "sent" / "1", Own(Mail("three")));
         },
         {},
         {{"inbox", int64_t(Own(Mail("one")).size() + Own(Mail("two")).size()), 2},
          {"sent", int64_t(Own(Mail("three")).size()), 1}},
         0},
        {"opera mail",
         12,
         [](const fs::path& d)
         {
             Write(d / "mail" / "store" / "1.mbs", Own(Mail("one")));
             Write(d / "mail" / "store" / "2" / "10.mbs", Own(Mail("two")));
         },
         {},
         {{"", int64_t(Own(Mail("one")).size() + Own(Mail("two")).size()), 2}},
         0},
        // Two mailbox files, and a task file with a malformed task: its warning is a line of its own.
        {"google takeout",
         2,
         [](const fs::path& d) { test::MakeTakeoutFolder(d); },
         {},
         {{"Mail/All mail Including Spam and Trash.mbox", -1, 7}, {"Mail/Archive.mbox", -1, 2}},
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.road);
        test::TempDir dir;
        c.make(dir.Path());
        ConversionState state;
        ApplyClientPosition(state, c.client);
        // The count lines are shown for every family here.
        state.m_selection.m_bFilesPicked = true;
        state.m_selection.m_strSelectedPath = dir.Path().string();
        for (const std::string& file : c.chosenFiles)
            state.m_selection.m_arrSelectedFiles.push_back({file, (dir / file).string()});
        state.m_selection.m_bUseFileList = !c.chosenFiles.empty();
        state.m_selection.m_bFilesChosen = !c.chosenFiles.empty();
        const std::string family = state.m_selection.m_strClientFamily;
        LoggingFrame frame(state);
        CProgressThread scan(state, frame);
        scan.m_nMode = kModeScan;
        scan.Run();

        std::map<std::string, const LogHeader*> rows;
        size_t warnings = 0;
        for (const LogHeader& row : state.m_outcome.m_arrLogHeader)
        {
            if (row.m_strFile.starts_with("Warning: "))
            {
                ++warnings;
                EXPECT_TRUE(row.m_strStart.empty() && row.m_strSize.empty()) << row.m_strFile;
                continue;
            }
            const std::string prefix = "File selected:  (" + family + ")  FilePath ";
            ASSERT_TRUE(row.m_strFile.starts_with(prefix)) << row.m_strFile;
            rows[row.m_strFile.substr(prefix.size())] = &row;
            EXPECT_TRUE(std::regex_match(row.m_strStart, time)) << row.m_strStart;
            EXPECT_TRUE(std::regex_match(row.m_strEnd, time)) << row.m_strEnd;
        }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(rows.size(), c.rows.size());
        for (const ExpectedRow& expected : c.rows)
        {
            const fs::path path = expected.path.empty() ? dir.Path() : dir / expected.path;
            const auto found = rows.find(path.string());
            ASSERT_NE(found, rows.end()) << path << " has no row";
            const int64_t bytes = expected.bytes >= 0 ? expected.bytes : int64_t(fs::file_size(path));
            EXPECT_EQ(found->second->m_strSize, FormatLogSize(bytes)) << path;
            EXPECT_EQ(found->second->m_strMails,
                      expected.mails ? "Total mails :" + std::to_string(expected.mails) : std::string())
                << path;
        }
    }
}

// A folder load's warnings (a calendar whose attachment links to a local file) are lines of their own:
// a load adds no file row.
TEST(ScanLogRows, WarningsOfALoadAreNoFileRows)
{
    test::TempDir dir;
    test::WriteFixtureFile(dir / "Calendar" / "me.ics",
                           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:20240305T090000Z\r\n"
                           "SUMMARY:Review\r\nATTACH;FILENAME=passwd:file:///etc/passwd\r\nEND:VEVENT\r\n"
                           "END:VCALENDAR\r\n");
    ConversionState state;
    ApplyClientPosition(state, 2);
    state.m_selection.m_strSelectedPath = dir.Path().string();
    LoggingFrame frame(state);
    CProgressThread scan(state, frame);
    scan.m_nMode = kModeScan;
    scan.Run();
    const size_t scanned = state.m_outcome.m_arrLogHeader.size();

    for (TreeItem item : frame.Tree().Walk(state.m_scan.m_hScanRootItem))
        if (const auto node = frame.Tree().GetNode(item); node && node->data.nKind == kFolderCalendar)
        {
            state.m_scan.m_pSelectedFolder = node->data;
            state.m_scan.m_hSelectedFolderItem = item;
        }
    ASSERT_TRUE(state.m_scan.m_pSelectedFolder);
    CProgressThread load(state, frame);
    load.m_nMode = kModeLoadFolder;
    load.Run();
    ASSERT_EQ(state.m_outcome.m_arrLogHeader.size(), scanned + 1);
    const LogHeader& line = state.m_outcome.m_arrLogHeader.back();
    EXPECT_TRUE(line.m_strFile.starts_with("Warning: Attachment \"passwd\" of event \"Review\" not taken"))
        << line.m_strFile;
    EXPECT_TRUE(line.m_strSize.empty() && line.m_strStart.empty() && line.m_strEnd.empty());
    const std::vector<std::string> report = LogReportLines(state);
    EXPECT_NE(std::find(report.begin(), report.end(), line.m_strFile), report.end());
}

} // namespace
} // namespace velquin
