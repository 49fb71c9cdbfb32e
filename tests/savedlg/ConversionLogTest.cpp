// The conversion log: size and time texts, the report's lines for each family, and its text file
// (CR LF after each line, nothing after it, ".txt" added once).
#include "frame/ConversionLog.h"
#include "state/MailClientTable.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velquin
{
namespace
{

TEST(ConversionLog, SizesAreCutToTwoDecimals)
{
    struct Case
    {
        int64_t bytes;
        const char* text;
    };
    const Case cases[] = {{500, "Size: 500 bytes"},
                          {1048575, "Size: 1023.99 KB"},
                          {1572864, "Size: 1.50 MB"},
                          {1073741824, "Size: 1.00 GB"},
                          {2147483647, "Size: 2.00 GB"},
                          {0, "Size: 0 bytes"},
                          {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogSize(c.bytes), c.text) << c.bytes;
}

// The year comes from the scan's own time, not from today's clock.
TEST(ConversionLog, TimesKeepTheYearTheScanRanIn)
{
    struct Case
    {
        const char* ctime;
        const char* text;
    };
    const Case cases[] = {{"Wed Dec 31 23:59:58 2025", "Wed Dec 31, 2025  at 23:59:58"},
                          {"Sun Dec 13 18:50:45 2026", "Sun Dec 13, 2026  at 18:50:45"},
                          {"", ", 1999  at"},
                          {"12:00", ", 1999  at"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogTime(c.ctime, 1999), c.text) << c.ctime;
}

// The rows of a scan that set its start time once (a folder scan) all read it whole: a row never cuts the
// text an earlier row formatted ("Tue Dec 15, 202, 2026  at..."). A scan that left no start time started
// when its row was made. A warning is a line of its own; while a save runs, a line is the save's.
TEST(ConversionLog, EveryRowReadsItsStartTimeAndWarningsStandAlone)
{
    ConversionState state;
    state.m_selection.m_strClientFamily = "GoogleTakeOut";
    state.m_outcome.m_strLogTime = "Tue Dec 15 06:00:00 2026";
    state.m_outcome.m_nLogFileSize = 260096;
    AddJobLogLine(state, "/t/a.mbox", "Tue Dec 15 06:00:02 2026");
    AddLogWarningLine(state, "Calendar /t/c.ics: line 3 is no property");
    AddJobLogLine(state, "/t/b.mbox", "Tue Dec 15 06:00:05 2026");
    state.m_outcome.m_strLogTime.clear();
    AddJobLogLine(state, "/t/c.mbox", "Tue Dec 15 06:00:07 2026");
    state.m_job.m_nRunningMode = kModeSave;
    AddJobLogLine(state, "Not saved: /t/c.mbox at 0: bad MIME", "Tue Dec 15 06:00:09 2026");
    const std::vector<std::string> expected = {
        "",
        "File selected:  (GoogleTakeOut)  FilePath /t/a.mbox",
        "Size: 254.00 KB",
        "Scanning started on: Tue Dec 15, 2026  at 06:00:00",
        "Scanning completed on: Tue Dec 15, 2026  at 06:00:02",
        "",
        "Warning: Calendar /t/c.ics: line 3 is no property",
        "File selected:  (GoogleTakeOut)  FilePath /t/b.mbox",
        "Size: 254.00 KB",
        "Scanning started on: Tue Dec 15, 2026  at 06:00:00",
        "Scanning completed on: Tue Dec 15, 2026  at 06:00:05",
        "",
        "File selected:  (GoogleTakeOut)  FilePath /t/c.mbox",
        "Size: 254.00 KB",
        "Scanning started on: Tue Dec 15, 2026  at 06:00:07",
        "Scanning completed on: Tue Dec 15, 2026  at 06:00:07",
        "",
        "Not saved: /t/c.mbox at 0: bad MIME",
    };
    EXPECT_EQ(LogReportLines(state), expected);
}

// A book's, calendar's or task list's row names its own kind where a mailbox's row names the client
// family: a profile's calendar is no "MBOX File".
TEST(ConversionLog, AnItemsRowNamesItsOwnKind)
{
    const std::pair<int32_t, const char*> rows[] = {{kFolderContacts, "Address book \"Friends\"  (Contacts)"},
                                                    {kFolderCalendar, "Calendar \"Home\"  (Calendar)"},
                                                    {kFolderTasks, "Task list \"Work Task\"  (Tasks)"}};
    for (const auto& [kind, shown] : rows)
    {
        ConversionState state;
        state.m_selection.m_strClientFamily = "MBOX File";
        const std::string what = std::string(shown).substr(0, std::string(shown).find("  ("));
        AddLogItemsEntry(state, {what, "/p/file", 100, "Total items: 2", kind}, "Thu Jan  1 00:00:03 2026");
        ASSERT_EQ(state.m_outcome.m_arrLogHeader.size(), 1u);
        EXPECT_EQ(state.m_outcome.m_arrLogHeader[0].m_strFile, std::string(shown) + "  FilePath /p/file");
    }
}

TEST(ConversionLog, ReportLinesByFamilyAndTheFileOnDisk)
{
    ConversionState state;
    state.m_selection.m_strClientFamily = "MBOX File";
    state.m_outcome.m_nLogFileSize = 1572864;
    state.m_outcome.m_strLogTime = "Wed Dec 31 23:59:58 2025";
    state.m_outcome.m_nLogMailCount = 0;
    AddLogEntry(state, "/mail/Inbox", "Thu Jan  1 00:00:03 2026");
    state.m_outcome.m_strLogTime = "Thu Jan  1 00:00:04 2026";
    state.m_outcome.m_nLogMailCount = 7;
    AddLogEntry(state, "/mail/Sent", "Thu Jan  1 00:00:09 2026");
    AddSaveLogLine(state, "Not saved: /mail/Sent at 0: bad MIME");

    std::vector<std::string> lines = LogReportLines(state);
    const std::vector<std::string> expected = {
        "",
        "File selected:  (MBOX File)  FilePath /mail/Inbox",
        "Size: 1.50 MB",
        "Scanning started on: Wed Dec 31, 2025  at 23:59:58",
        "Scanning completed on: Thu Jan  1, 2026  at 00:00:03",
        "",
        "File selected:  (MBOX File)  FilePath /mail/Sent",
        "Size: 1.50 MB",
        "Scanning started on: Thu Jan  1, 2026  at 00:00:04",
        "Scanning completed on: Thu Jan  1, 2026  at 00:00:09",
        "",
        "Not saved: /mail/Sent at 0: bad MIME",
    };
    EXPECT_EQ(lines, expected);

    // Apple Mail: no size line, the mail count line (empty for a row without mails); chosen files first
    // say how many.
    state.m_selection.m_nChosenClient = kClientAppleMail;
    state.m_selection.m_bFilesChosen = 1;
    state.m_selection.m_nSelectedFileCount = 2;
    state.m_selection.m_arrSelectedFiles.resize(2);
    lines = LogReportLines(state);
    EXPECT_EQ(lines[0], "Total files selected: 2");
    EXPECT_EQ(lines[1], "Total files processed: 2");
    EXPECT_EQ(lines[4], "Scanning started on: Wed Dec 31, 2025  at 23:59:58");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[11], "Total mails :7");

    test::TempDir dir;
    EXPECT_EQ(LogFilePathFor((dir.Path() / "report.TXT").string()), dir.Path() / "report.TXT");
    EXPECT_EQ(LogFilePathFor((dir.Path() / "report").string()), dir.Path() / "report.txt");
    EXPECT_EQ(LogFilePathFor("txt"), "txt.txt");
    const auto path = LogFilePathFor((dir.Path() / "report").string());
    std::string error;
    ASSERT_TRUE(WriteLogReport(path, {"", "File selected: Ünïcode", "end"}, error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "\r\nFile selected: Ünïcode\r\nend\r\n") << "no zero byte, no byte-order mark";
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));

    ::chmod(dir.Path().c_str(), 0500);
    if (::geteuid() != 0)
    {
        EXPECT_FALSE(WriteLogReport(dir.Path() / "other.txt", {"x"}, error));
        EXPECT_NE(error.find("other.txt"), std::string::npos) << error;
    }
    ::chmod(dir.Path().c_str(), 0700);

    std::tm t{};
    t.tm_mday = 3;
    t.tm_mon = 2;
    t.tm_year = 126;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(DefaultLogFileName(t), "LogReport(03-Mar-2026 14.05.09)");
}

} // namespace
} // namespace velquin
