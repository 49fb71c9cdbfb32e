// A Google Takeout calendar through the worker: the calendar node of the export tree loads its events
// into the calendar view in the machine's zone, and the attachments of its events are downloaded from a
// local HTTPS server the test starts (its certificate named by the AttachmentCaFile setting): each into
// a file of its own, a failed one into none, with a log line.
#include "platform/SettingsStore.h"
#include "platform/TempFolders.h"
#include "records/ShownDate.h"
#include "scan/CProgressThread.h"
#include "state/MailClientTable.h"
#include "support/FileText.h"
#include "support/LocalHttpsServer.h"
#include "support/MemoryMessageStore.h"
#include "support/RecordingFrameServices.h"
#include "support/RecordingItemSink.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"
#include "takeout/AttachmentDownload.h"
#include "takeout/CGoogleTakeOutReader.h"

#include <gtest/gtest.h>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

std::string Wall(const OleDate& date)
{
    std::tm tm{};
    if (!IsShownDate(date) || !date.GetLocal(tm))
        return "-";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

// A calendar as Google exports it. Its attachments point at server: two named Report.pdf in one event
// (different files), one more Report.pdf in another event, a share link, a file the server does not
// have, and a link to a local file.
std::string GoogleCalendar(const std::string& server)
{
    const std::string shareLink = server + "/open?id=1AbC_d-E&authuser=0";
    return "BEGIN:VCALENDAR\r\nPRODID:-//Google Inc//Google Calendar 70.9054//EN\r\nVERSION:2.0\r\n"
           "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nX-WR-CALNAME:me@gmail.com\r\n"
           "X-WR-TIMEZONE:Europe/Berlin\r\n"
           "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nX-LIC-LOCATION:America/New_York\r\n"
           "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
           "DTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
           "END:VTIMEZONE\r\n"
           "BEGIN:VEVENT\r\nDTSTART:20240108T080000Z\r\nDTEND:20240108T083000Z\r\n"
           "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=10\r\nDTSTAMP:20240101T000000Z\r\nUID:standup@google."
           "com\r\n"
           "SUMMARY:Standup\r\nDESCRIPTION:Daily sync\\, short\\nBring notes\r\n"
           "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:This is an event "
           "reminder\r\nTRIGGER:-P0DT0H10M0S\r\n"
           "END:VALARM\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20240115T090000\r\n"
           "DTEND;TZID=America/New_York:20240115T100000\r\n"
           "RRULE:FREQ=MONTHLY;UNTIL=20241215T140000Z;BYMONTHDAY=15\r\nUID:review@google.com\r\n"
           "SUMMARY:Review\r\nLOCATION:Room 4\\, 2nd floor\r\n"
           "ATTACH;FILENAME=Report.pdf;FMTTYPE=application/pdf:" +
           server +
           "/files/a/Report.pdf\r\n"
           "ATTACH;FILENAME=Report.pdf;FMTTYPE=application/pdf:" +
           server +
           "/files/b/Report.pdf\r\n"
           "ATTACH;FILENAME=Missing.pdf;FMTTYPE=application/pdf:" +
           server +
           "/files/none.pdf\r\n"
           "ATTACH;FILENAME=Agenda.docx;FMTTYPE=application/msword:" +
           shareLink +
           "\r\n"
           "ATTACH;FILENAME=passwd;FMTTYPE=text/plain:file:///etc/passwd\r\n"
           "END:VEVENT\r\n"
           "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240110\r\nDTEND;VALUE=DATE:20240111\r\nUID:holiday@google."
           "com\r\n"
           "SUMMARY:Holiday\r\nTRANSP:TRANSPARENT\r\n"
           "ATTACH;FILENAME=Report.pdf;FMTTYPE=application/pdf:" +
           server +
           "/files/c/Report.pdf\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

class TakeoutCalendarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.Running())
            GTEST_SKIP() << "no local HTTPS server (python3 and openssl are installed by scripts/setup)";
        fs::create_directories(dir / "tmp");
        TempFolders::Instance().SetBase(dir / "tmp");
        // The machine's settings name the server's certificate and the server as the file-hosting service.
        const std::string host = server.Url().substr(std::string("https://").size());
        test::WriteFileText(dir / "system.ini", "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin]\n"
                                                "AttachmentCaFile=sz:" +
                                                    server.CaFile().string() +
                                                    "\n"
                                                    "AttachmentShareHost=sz:" +
                                                    host +
                                                    "\n"
                                                    "AttachmentDownloadHost=sz:" +
                                                    host + "\n");
        SettingsStore::Instance().SetFiles(dir / "user.ini", dir / "system.ini");
        for (const char* name : {"a", "b", "c"})
            server.Put(server.Root() / "files" / name / "Report.pdf", std::string("%PDF report ") + name);
        // The share link's direct-download form: /u/0/uc?id=...&export=download.
        server.Put(server.Root() / "u" / "0" / "uc", "agenda bytes");
        fs::create_directories(export_ / "Calendar");
        test::WriteFileText(export_ / "Calendar" / "me@gmail.com.ics", GoogleCalendar(server.Url()));
    }
    void TearDown() override
    {
        SettingsStore::Instance().SetFiles(SettingsStore::DefaultUserFile(),
                                           SettingsStore::DefaultSystemFile());
        TempFolders::Instance().SetBase({});
    }

    // Scans the export and loads its calendar node through the worker, as selecting it does.
    void ScanAndLoadCalendar()
    {
        state.m_selection.m_nChosenClient = kClientGoogleTakeout;
        state.m_selection.m_strSelectedPath = export_.string();
        CProgressThread scan(state, frame);
        scan.m_nMode = kModeScan;
        scan.Run();
        for (TreeItem item : frame.Tree().Walk(state.m_scan.m_hScanRootItem))
        {
            const auto node = frame.Tree().GetNode(item);
            if (item == state.m_scan.m_hScanRootItem || node->data.nKind != kFolderCalendar)
                continue;
            nodes.push_back(node->text);
            state.m_scan.m_pSelectedFolder = node->data;
            state.m_scan.m_hSelectedFolderItem = item;
            CProgressThread load(state, frame);
            load.m_nMode = kModeLoadFolder;
            load.Run();
        }
    }

    test::LocalHttpsServer server;
    test::TempDir dir;
    fs::path export_ = dir / "Takeout";
    ConversionState state;
    test::RecordingFrameServices frame{state};
    std::vector<std::string> nodes;
};

} // namespace

// The calendar node loads every event at its own local time (UTC, a zone, an all-day date), recurring
// ones marked; each attachment is listed by name with its own downloaded file, the same name twice never
// sharing one; the failed download, the share link on an unreachable server and the local-file link are
// listed with no file and logged.
TEST_F(TakeoutCalendarTest, CalendarNodeLoadsEventsAndDownloadsAttachments)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    ScanAndLoadCalendar();
    ASSERT_EQ(nodes, std::vector<std::string>{"me@gmail.com.ics"});
    ASSERT_EQ(state.m_views.m_arrCalendarItems.size(), 3u);
    const CalendarItem& standup = *state.m_views.m_arrCalendarItems[0];
    const CalendarItem& review = *state.m_views.m_arrCalendarItems[1];
    const CalendarItem& holiday = *state.m_views.m_arrCalendarItems[2];
    EXPECT_EQ(standup.strSubject, "Standup");
    EXPECT_EQ(standup.strDescription, "Daily sync, short\nBring notes");
    EXPECT_EQ(Wall(standup.dtStart) + " " + Wall(standup.dtEnd), "2024-01-08 09:00 2024-01-08 09:30");
    EXPECT_EQ(standup.nRecurring, 1);
    EXPECT_EQ(standup.nHasAttachment, 0);
    EXPECT_EQ(review.strLocation, "Room 4, 2nd floor");
    EXPECT_EQ(Wall(review.dtStart) + " " + Wall(review.dtEnd), "2024-01-15 15:00 2024-01-15 16:00");
    EXPECT_EQ(review.nRecurring, 1);
    EXPECT_EQ(Wall(holiday.dtStart) + " " + Wall(holiday.dtEnd), "2024-01-10 00:00 2024-01-11 00:00");
    EXPECT_EQ(holiday.nRecurring, 0);

    const std::vector<std::string> names{"Report.pdf", "Report.pdf", "Missing.pdf", "Agenda.docx", "passwd"};
    EXPECT_EQ(review.arrAttachmentNames, names);
    ASSERT_EQ(review.arrAttachmentPaths.size(), names.size());
    ASSERT_EQ(holiday.arrAttachmentPaths.size(), 1u);
    const std::string a = review.arrAttachmentPaths[0], b = review.arrAttachmentPaths[1],
                      c = holiday.arrAttachmentPaths[0];
    EXPECT_EQ(test::ReadFileText(a), "%PDF report a");
    EXPECT_EQ(test::ReadFileText(b), "%PDF report b");
    EXPECT_EQ(test::ReadFileText(c), "%PDF report c");
    EXPECT_EQ(test::ReadFileText(review.arrAttachmentPaths[3]), "agenda bytes");
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(review.arrAttachmentPaths[2], "");
    EXPECT_EQ(review.arrAttachmentPaths[4], "");
    EXPECT_EQ(holiday.nHasAttachment, 1);
    // Nothing else was written: the failed download left no file (no error page).
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(a).parent_path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 4u);

    const auto logs = frame.CallsStartingWith("AddLogWarning");
    auto logged = [&](const std::string& text)
    {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("\"Missing.pdf\" of event \"Review\" not downloaded from " + server.Url() +
                       "/files/none.pdf: the server answered with an error (404)"))
        << ::testing::PrintToString(logs);
    EXPECT_TRUE(logged("\"passwd\" of event \"Review\" not taken: it links to a local file"));

    // Saving the calendar on screen downloads copies of its own and takes them away after: the view's
    // files stay for its previews, and nothing more is left in the folder.
    CGoogleTakeOutReader reader(ReaderHandlesOf(state, frame));
    test::RecordingItemSink written;
    reader.SaveCalendar(*state.m_scan.m_pSelectedFolder, written);
    EXPECT_EQ(written.lines.size(), 3u);
    EXPECT_EQ(test::ReadFileText(a), "%PDF report a");
    EXPECT_EQ(test::ReadFileText(c), "%PDF report c");
    files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(a).parent_path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 4u);
}

// With the server gone nothing is downloaded and no file is made: every attachment is listed with an
// empty path, and the log says for each that there was no connection (the server is asked once).
TEST_F(TakeoutCalendarTest, NoConnectionMeansNoFilesAndALogLine)
{
    test::TempDir other;
    std::string url;
    {
        test::LocalHttpsServer gone; // its port is closed when it ends
        url = gone.Url();
    }
    test::WriteFileText(export_ / "Calendar" / "me@gmail.com.ics", GoogleCalendar(url));
    ScanAndLoadCalendar();
    ASSERT_EQ(state.m_views.m_arrCalendarItems.size(), 3u);
    for (const auto& item : state.m_views.m_arrCalendarItems)
        for (const std::string& path : item->arrAttachmentPaths)
            EXPECT_EQ(path, "");
    const fs::path downloads = TempFolders::Instance().WorkFolder(kDownloadFolderName);
    EXPECT_TRUE(fs::is_empty(downloads));
    const auto logs = frame.CallsStartingWith("AddLogWarning");
    const auto offline = std::count_if(logs.begin(), logs.end(),
                                       [&](const std::string& l)
                                       { return l.find("no connection to " + url) != std::string::npos; });
    EXPECT_EQ(offline, 5); // Report.pdf twice, Missing.pdf and the share link of the review, the holiday's
}

// A share link becomes the direct-download link of the service; other addresses stay as they are.
TEST(AttachmentDownload, ShareLinksBecomeDownloadLinks)
{
    const AttachmentDownloadSettings settings;
    EXPECT_EQ(ToDriveDownloadUrl("https://drive.google.com/open?id=1AbC_d-E&authuser=0", settings),
              "https://drive.google.com/u/0/uc?id=1AbC_d-E&export=download");
    EXPECT_EQ(ToDriveDownloadUrl("https://drive.google.com/open?id=XYZ", settings),
              "https://drive.google.com/u/0/uc?id=XYZ&export=download");
    EXPECT_EQ(ToDriveDownloadUrl("https://example.org/file_1.pdf", settings),
              "https://example.org/file_1.pdf");
}

// One download at a time: a good one gives its bytes under a numbered name; a refused address, an
// untrusted certificate, an error status, a body past the size cap and a web page sent for a PDF each
// give a reason and leave no file behind.
TEST_F(TakeoutCalendarTest, FailedDownloadsLeaveNoFile)
{
    const fs::path folder = dir / "downloads";
    fs::create_directories(folder);
    AttachmentDownloadSettings trusted;
    trusted.strCaFile = server.CaFile().string();
    trusted.nMaxBytes = 1 << 20;
    AttachmentDownloadSettings untrusted = trusted;
    untrusted.strCaFile = (dir / "no-such-ca.pem").string();
    const std::string http = "http://" + server.Url().substr(8);
    const struct
    {
        const char* id;
        std::string url;
        const AttachmentDownloadSettings& settings;
        std::string error;
    } cases[] = {
        {"good", server.Url() + "/files/a/Report.pdf", trusted, ""},
        {"not https", http + "/files/a/Report.pdf", trusted, "the address is not https"},
        {"untrusted", server.Url() + "/files/a/Report.pdf", untrusted,
         "the server's certificate is not trusted"},
        {"error status", server.Url() + "/files/none.pdf", trusted,
         "the server answered with an error (404)"},
        {"too large", server.Url() + "/endless", trusted, "the file is larger than allowed"},
        {"sign-in page", server.Url() + "/files/signin.html", trusted,
         "the server sent a web page instead of the application/pdf file"},
    };
    server.Put(server.Root() / "files" / "signin.html", "<html><body>Sign in</body></html>");
    size_t number = 0;
    for (const auto& c : cases)
    {
        const AttachmentDownloadResult result =
            DownloadAttachment(c.url, folder, "Re/port.pdf", "application/pdf", ++number, c.settings);
        EXPECT_EQ(result.strError, c.error) << c.id;
        if (c.error.empty())
        {
            EXPECT_EQ(result.strPath, (folder / "001-Re_port.pdf").string()) << c.id;
            EXPECT_EQ(test::ReadFileText(result.strPath), "%PDF report a") << c.id;
            fs::remove(result.strPath);
        }
        else
            EXPECT_EQ(result.strPath, "") << c.id;
        EXPECT_TRUE(fs::is_empty(folder)) << c.id;
    }
}
