// Bounded time and memory. Inputs that made a save eat memory for every repaired field, grow with the
// square of their size, or wait minutes on a server that completes its handshake and then says nothing:
// each row scans its input through the program's own worker and saves it into a new PST through the real
// writers, then checks the counts, what the log names, the time it took (bounds with room for the
// sanitizers), that a canary file beside the input was not read, and that nothing but the output folder
// changed.
#include "SaveTestFrame.h"
#include "platform/SettingsStore.h"
#include "platform/TempFolders.h"
#include "pst/PstReadBack.h"
#include "state/MailClientTable.h"
#include "support/LocalHttpsServer.h"
#include "support/MailFixtures.h"
#include "support/PeakResident.h"
#include "support/RunTool.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* kCanary = "CANARY-BESIDE-91C4";

// One save of a chosen folder, timed, with a canary file beside the folder.
struct TimedSave
{
    TimedSave()
    {
        fs::create_directories(in);
        fs::create_directories(out);
        fs::create_directories(dir / "tmp");
        TempFolders::Instance().SetBase(dir / "tmp");
        SettingsStore::Instance().SetFiles(dir / "user.ini", dir / "system.ini");
        WriteFixtureFile(dir / "canary.txt", kCanary);
    }
    ~TimedSave()
    {
        TempFolders::Instance().SetBase({});
        SettingsStore::Instance().SetFiles({}, {});
    }

    // Scans the chosen folder as client, ticks everything and saves it into out/Outlook.pst; returns the
    // seconds the scan and the save took.
    double Run(int client)
    {
        const auto started = std::chrono::steady_clock::now();
        ScanAndSaveIntoNewPst(state, frame, client, in, out);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    // Every log line and every outcome line, one a line.
    std::string Said() const
    {
        std::string said;
        for (const std::string& line : frame.log)
            said += line + "\n";
        return said;
    }

    // Checks that only the output folder (and the run's private folder) changed, and that the canary
    // reached nothing the save wrote or said.
    void ExpectNothingOutsideTouched(const std::map<std::string, std::string>& inBefore) const
    {
        EXPECT_EQ(Snapshot(in), inBefore);
        EXPECT_EQ(ReadFileText(dir / "canary.txt"), kCanary);
        const CommandResult exported =
            RunCommand("cd " + Quote(dir.Path()) + " && pffexport -q -t read " + Quote(out / "Outlook.pst") +
                       " >/dev/null && grep -rl " + kCanary + " read.export " + Quote(out) + " || true");
        EXPECT_EQ(exported.output, "") << "the canary was read";
        EXPECT_EQ(Said().find(kCanary), std::string::npos);
    }

    TempDir dir;
    fs::path in = dir / "in", out = dir / "out";
    ConversionState state;
    RecordingFrame frame;
};

size_t CountLines(const std::string& said, const std::string& part)
{
    size_t n = 0;
    for (size_t at = said.find(part); at != std::string::npos; at = said.find(part, at + 1))
        ++n;
    return n;
}

// A Google contacts CSV of records fields, each field holding bytes that are no UTF-8.
std::string NotUtf8Csv(int records, int fields)
{
    std::string csv = "Name";
    for (int f = 1; f < fields; ++f)
        csv += ",Notes " + std::to_string(f);
    csv += "\r\n";
    for (int r = 0; r < records; ++r)
    {
        csv += "Kept \xE9l\xE8ve " + std::to_string(r);
        for (int f = 1; f < fields; ++f)
            csv += ",Caf\xE9 \xFF" + std::to_string(f);
        csv += "\r\n";
    }
    return csv;
}

// A Tasks.json of lists task lists, one task each.
std::string ManyTaskLists(int lists)
{
    std::string json = "{\"kind\": \"tasks#taskLists\", \"items\": [";
    for (int l = 0; l < lists; ++l)
        json += std::string(l ? "," : "") + "{\"title\": \"List " + std::to_string(l) +
                "\", \"items\": [{\"title\": \"Task " + std::to_string(l) +
                "\", \"status\": \"needsAction\"}]}";
    return json + "]}";
}

// An Opera address book of one contact with addresses e-mail addresses.
std::string OperaContactWithAddresses(int addresses)
{
    std::string book =
        "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n\n#CONTACT\n\tNAME=Many "
        "Addresses\n\tMAIL=";
    for (int a = 0; a < addresses; ++a)
        book += (a ? "\x02\x02" : "") + std::string("a") + std::to_string(a) + "@example.org";
    return book + "\n\n";
}

// Repairs of one kind in one file are one record with a count and its first places, so memory stays a
// small multiple of the file; Tasks.json is parsed once per save, not once per list; a contact's extra
// values are appended in place. Each bound is far below what the old ways took (minutes).
TEST(BoundedWork, BigInputsSaveInTimeAndMemoryLinearInTheirSize)
{
    const struct
    {
        const char* name;
        int client;
        std::function<void(const fs::path& in)> make;
        int64_t written;
        double seconds;                                  // at most
        std::vector<std::pair<std::string, size_t>> log; // texts and how many lines hold each
        size_t logLines;                                 // at most
    } cases[] = {
        {"Google contacts CSV whose every field is no UTF-8",
         kClientGoogleTakeout,
         [](const fs::path& in) { WriteFixtureFile(in / "Contacts" / "contacts.csv", NotUtf8Csv(20000, 8)); },
         20000,
         120,
         {{"NotUtf8 160000 times, first at bytes 62, 132, 202, 272, 342: bytes that are no UTF-8 replaced",
           1}},
         2},
        {"Tasks.json of 2,000 lists",
         kClientGoogleTakeout,
         [](const fs::path& in) { WriteFixtureFile(in / "Tasks" / "Tasks.json", ManyTaskLists(2000)); },
         2000,
         120,
         {},
         2000}, // each list's row
        {"Opera contact with 200,000 addresses",
         kClientOperaMail,
         [](const fs::path& in) { WriteFixtureFile(in / "contacts.adr", OperaContactWithAddresses(200000)); },
         1,
         60,
         {},
         1}, // the book's row
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TimedSave run;
        c.make(run.in);
        const auto inBefore = Snapshot(run.in);
        const double seconds = run.Run(c.client);
        RecordProperty(std::string(c.name) + " seconds", std::to_string(seconds));
        const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
        const std::string said = run.Said();
        EXPECT_EQ(outcome.Written(), c.written);
        EXPECT_EQ(outcome.nFailed, 0) << said;
        EXPECT_FALSE(outcome.bEndedOnError) << outcome.strError;
        EXPECT_LT(seconds, c.seconds);
        for (const auto& [text, lines] : c.log)
            EXPECT_EQ(CountLines(said, text), lines) << text << "\nin\n" << said;
        EXPECT_LE(run.frame.log.size(), c.logLines) << said;
        run.ExpectNothingOutsideTouched(inBefore);
    }
}

constexpr const char* kCsvChildFolder = "VELQUIN_BIG_CSV_CHILD";

// AddressSanitizer's red zones round every small allocation up: a book of small cards weighs more there.
constexpr size_t kMemoryPerFileByte = kAddressSanitizer ? 12 : 8;

// A Google contacts CSV of 30 MB whose every field is no UTF-8 (once 9.7 GB of memory) saves in a process
// of its own whose peak memory grows by a few times the file's size: its records become cards as they are
// read, and its repairs are one record. (The cards alone are more than twice the file here: each value
// gets its column's name, and each bad byte three.) AddressSanitizer's quarantine is kept small in that
// process, so that what is measured is what the save holds.
TEST(BoundedWork, LargeNotUtf8CsvSavesWithinAFewTimesItsSize)
{
    TempDir dir;
    std::string csv = NotUtf8Csv(400000, 8);
    const size_t bytes = csv.size();
    WriteFixtureFile(dir / "in" / "Contacts" / "contacts.csv", csv);
    csv = std::string();
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const ToolOutput child = RunTool("ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=8 " +
                                     std::string(kCsvChildFolder) + "=" + ShellQuote(dir.Path()) + " " +
                                     ShellQuote(self) + " --gtest_filter=BoundedWork.CsvChild 2>&1");
    ASSERT_EQ(child.m_nExit, 0) << child.m_strOut;
    std::ifstream in(dir / "measured.txt");
    size_t written = 0, before = 0, after = 0;
    in >> written >> before >> after;
    EXPECT_EQ(written, 400000u);
    RecordProperty("csv bytes", std::to_string(bytes));
    RecordProperty("peak growth bytes", std::to_string(after - before));
    EXPECT_LT(after - before, kMemoryPerFileByte * bytes)
        << "file " << bytes << " bytes, peak grew by " << after - before;
}

// The save of the test above, in the process it starts.
TEST(BoundedWork, CsvChild)
{
    const char* folder = std::getenv(kCsvChildFolder);
    if (!folder)
        GTEST_SKIP() << "run by LargeNotUtf8CsvSavesWithinAFewTimesItsSize";
    const fs::path dir = folder;
    const size_t before = PeakResidentBytes();
    ConversionState state;
    RecordingFrame frame;
    fs::create_directories(dir / "out");
    ScanAndSaveIntoNewPst(state, frame, kClientGoogleTakeout, dir / "in", dir / "out");
    std::ofstream(dir / "measured.txt")
        << state.m_outcome.m_saveOutcome.Written() << " " << before << " " << PeakResidentBytes() << "\n";
}

// The Opera contact's addresses past the third are all saved, the last one too: appending in place
// keeps every value.
TEST(BoundedWork, EveryAddressOfABigContactIsSaved)
{
    TimedSave run;
    WriteFixtureFile(run.in / "contacts.adr", OperaContactWithAddresses(5000));
    run.Run(kClientOperaMail);
    ASSERT_EQ(run.state.m_outcome.m_saveOutcome.Written(), 1);
    const std::map<std::string, fs::path> items =
        PffexportItemFiles(run.out / "Outlook.pst", run.dir.Path(), {"Contact.txt"});
    ASSERT_TRUE(items.count("Many Addresses"));
    std::string all;
    for (const fs::path& file :
         FilesUnder(items.at("Many Addresses").parent_path(), [](const fs::path&) { return true; }))
        all += ReadFileText(file);
    for (const char* address : {"a0@example.org", "a3@example.org", "a2500@example.org", "a4999@example.org"})
        EXPECT_NE(all.find(address), std::string::npos) << address;
}

// A server that completes its handshake and never answers holds a load for the stall time alone, once:
// its further attachments are not asked for, and each is named with the reason; one that sends a byte
// now and then has one time budget for the whole load. The other server's attachment still comes.
TEST(BoundedWork, AServerThatStallsOrCrawlsIsGivenUpOnce)
{
    LocalHttpsServer server, other;
    if (!server.Running() || !other.Running())
        GTEST_SKIP() << "no local HTTPS server (python3 and openssl are installed by scripts/setup)";
    other.Put(other.Root() / "files" / "good.txt", "good bytes");
    const struct
    {
        const char* name;
        const char* file;  // on the server: "stall..." is never answered, "slow..." crawls
        const char* first; // the reason of the first attachment
        const char* rest;  // the reason of the other two
        double seconds;    // at most, for the three
    } cases[] = {
        {"stalls after the handshake", "stall", "timed out",
         "did not answer in time before, so it was not asked again in this load", 30},
        {"sends a byte every half second", "slow", "timed out", "in this load ran out", 30},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TimedSave run;
        // Both servers' certificates are trusted (one file holds them both); a stall is given up after 2 s,
        // and a server may take 4 s of one load.
        WriteFixtureFile(run.dir / "ca.pem", ReadFileText(server.CaFile()) + ReadFileText(other.CaFile()));
        WriteFixtureFile(run.dir / "system.ini",
                         "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin]\nAttachmentCaFile=sz:" +
                             (run.dir / "ca.pem").string() +
                             "\nAttachmentStallSeconds=dword:2\nAttachmentServerSeconds=dword:4\n");
        SettingsStore::Instance().SetFiles(run.dir / "user.ini", run.dir / "system.ini");
        std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:m\r\n"
                          "DTSTART:20240305T090000Z\r\nDTEND:20240305T100000Z\r\nSUMMARY:Meeting\r\n";
        for (int i = 1; i <= 3; ++i)
            ics += "ATTACH;FILENAME=part" + std::to_string(i) + ".bin:" + server.Url() + "/files/" + c.file +
                   std::to_string(i) + ".bin\r\n";
        ics +=
            "ATTACH;FILENAME=good.txt:" + other.Url() + "/files/good.txt\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        WriteFixtureFile(run.in / "Calendar" / "me.ics", ics);
        const auto inBefore = Snapshot(run.in);

        const double seconds = run.Run(kClientGoogleTakeout);
        RecordProperty(std::string(c.name) + " seconds", std::to_string(seconds));
        EXPECT_LT(seconds, c.seconds);
        const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
        const std::string said = run.Said();
        EXPECT_EQ(outcome.Written(), 1);
        ASSERT_EQ(outcome.nRepaired, 1) << said;
        const std::string repaired = outcome.Lines(ItemFate::Repaired)[0];
        EXPECT_NE(repaired.find("\"part1.bin\" (" + server.Url() + "/files/" + c.file +
                                "1.bin) was not downloaded (" + c.first),
                  std::string::npos)
            << repaired;
        for (const char* part : {"part2.bin", "part3.bin"})
        {
            const size_t at = repaired.find(std::string("\"") + part + "\"");
            ASSERT_NE(at, std::string::npos) << part;
            EXPECT_NE(repaired.find(c.rest, at), std::string::npos) << repaired;
        }
        EXPECT_EQ(repaired.find("good.txt"), std::string::npos) << repaired;
        for (const char* part : {"\"part1.bin\" of event \"Meeting\" not downloaded from",
                                 "\"part2.bin\" of event \"Meeting\" not downloaded: ",
                                 "\"part3.bin\" of event \"Meeting\" not downloaded: "})
            EXPECT_EQ(CountLines(said, part), 1u) << part << "\nin\n" << said;
        run.ExpectNothingOutsideTouched(inBefore);
        const std::map<std::string, fs::path> items =
            PffexportItemFiles(run.out / "Outlook.pst", run.dir.Path(), {"Appointment.txt"});
        ASSERT_TRUE(items.count("Meeting"));
        EXPECT_EQ(ReadFileText(items.at("Meeting").parent_path() / "Attachments" / "1_good.txt"),
                  "good bytes");
    }
}

} // namespace
} // namespace velquin::test::save
