// A profile's address books through the whole save: scanned with the profile, ticked and saved by the
// saving engine as a new PST or as MSG files, and read back by readers that are not ours (readpst,
// pffexport and pypff for the PST, olefile and msgconvert for the MSG files). A book that breaks off is
// reported and costs only itself; the profile is never written to.
#include "SaveTestFrame.h"
#include "profile/CProfileReader.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/AddressBookFixtures.h"
#include "support/FileText.h"
#include "support/MailFixtures.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class AddressBookSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        profile = dir / "profile";
        MakeThunderbirdProfile(profile);
        MakeAddressBooks(profile);
        frame.state = &state;
    }

    // Scans the profile, ticks everything and saves it as kind into out.
    void ScanAndSave(int kind, const fs::path& out)
    {
        state.m_selection.m_nChosenClient = kClientThunderbird;
        state.m_selection.m_strSelectedPath = profile.string();
        frame.AddScanRootItem();
        CProfileReader(state, frame).StartScan(profile.string());
        frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        fs::create_directories(out);
        state.m_output.m_nOutputType = kind;
        state.m_output.m_bNewPst = kind == kOutputPst;
        state.m_output.m_strOutputFolder = out.string();
        ASSERT_TRUE(RunClientSaveJob(state, frame));
    }

    TempDir dir;
    fs::path profile;
    ConversionState state;
    RecordingFrame frame;
};

// The contacts and lists of the two books as an independent reader must find them, by output folder.
const char* kExpected = R"([
{"folder": "Personal Address Book", "contacts": [
  {"name": "Zo\u00eb \u00d8rsted", "emails": ["zoe@example.org", "zoe.o@example.net", "z@example.com"]},
  {"name": "Ann Lee", "emails": ["ann@example.org"]}, {"name": "No Mail", "emails": []}],
 "lists": [{"name": "Freunde", "members": ["zoe@example.org", "ann@example.org"]}]},
{"folder": "history", "contacts": [{"name": "Bj\u00f6rn \u00dc", "emails": ["bjoern@example.org"]},
  {"name": "Carol", "emails": ["carol@example.org"]}],
 "lists": [{"name": "Team", "members": ["bjoern@example.org", "carol@example.org"]}]}])";

std::string CheckContacts(const fs::path& manifest, const char* kind, const fs::path& output)
{
    const ToolOutput check =
        RunTool("/usr/bin/python3 " +
                ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/check_saved_contacts.py") + " " +
                ShellQuote(manifest) + " " + kind + " " + ShellQuote(output));
    return check.m_strOut + (check.m_nExit == 0 ? "" : "exit " + std::to_string(check.m_nExit) + "\n");
}

// Both books into a new PST with the mail: readpst -cv gives every contact once with its names, three
// addresses, phones, the three postal addresses, birthday and notes, non-ASCII intact; pffexport and pypff
// give every list once with its members. Nothing in the profile changes.
TEST_F(AddressBookSaveTest, PstComesBackThroughIndependentReaders)
{
    const auto before = FolderState(profile);
    ScanAndSave(kOutputPst, dir / "out");
    for (const SaveOutcomeLine& line : state.m_outcome.m_saveOutcome.arrLines)
        ADD_FAILURE() << SaveOutcomeLogLine(line);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 7 + 5 + 2); // the mails, the contacts, the lists
    EXPECT_EQ(FolderState(profile), before);
    const fs::path pst = dir / "out" / "Outlook.pst";

    const fs::path readpst = dir / "readpst";
    fs::create_directories(readpst);
    ASSERT_EQ(RunTool("readpst -cv -q -o " + ShellQuote(readpst) + " " + ShellQuote(pst)).m_nExit, 0);
    struct Book
    {
        const char* file;
        std::vector<std::vector<std::string>> cards; // the lines each card must hold
    };
    const Book books[] = {
        {"Personal Address Book.contacts",
         {{"FN:\xC3\x98rsted\\, Zo\xC3\xAB", "N:\xC3\x98rsted;Zo\xC3\xAB;Maria;Dr.;", "EMAIL:zoe@example.org",
           "EMAIL:zoe.o@example.net", "EMAIL:z@example.com", "BDAY:1980-12-31T00:00:00Z",
           "ADR;TYPE=home:;;Hauptstra\xC3\x9F"
           "e 1;Berlin;;10115;Deutschland",
           "ADR;TYPE=work:;;Domplatz 2;K\xC3\xB6ln;NRW;50667;Deutschland",
           "ADR;TYPE=postal:;;Rue 3;Paris;;75001;France", "TEL;TYPE=work,fax:+49221101",
           "TEL;TYPE=work,voice:+49221100", "TEL;TYPE=home,voice:+49301234", "TEL;TYPE=cell,voice:+491705555",
           "TITLE:Chefin", "ORG:\xC3\x98rsted & S\xC3\xB6hne", "NOTE:Zeile eins\\nZeile zwei"},
          {"FN:Ann Lee", "EMAIL:ann@example.org"},
          {"FN:No Mail", "TEL;TYPE=cell,voice:123"}}},
        {"history.contacts",
         {{"FN:Bj\xC3\xB6rn \xC3\x9C", "EMAIL:bjoern@example.org", "BDAY:1975-06-01T00:00:00Z",
           "TEL;TYPE=work,voice:+46 8 123"},
          {"FN:Carol", "EMAIL:carol@example.org", "NOTE:met at the fair)!"}}},
    };
    for (const Book& book : books)
    {
        SCOPED_TRACE(book.file);
        const std::vector<std::string> cards = TextBlocks(ReadFileText(readpst / book.file), "BEGIN:VCARD");
        ASSERT_EQ(cards.size(), book.cards.size());
        for (size_t i = 0; i < cards.size(); ++i)
            for (const std::string& line : book.cards[i])
                EXPECT_TRUE(Has(cards[i], line + "\n")) << line << "\nin\n" << cards[i];
    }

    ASSERT_EQ(RunTool("cd " + ShellQuote(dir.Path()) + " && pffexport -q -m all -f all -t export " +
                      ShellQuote(pst) + " >/dev/null")
                  .m_nExit,
              0);
    std::string lists;
    int contacts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "export.export"))
    {
        contacts += entry.path().filename() == "Contact.txt";
        if (entry.path().filename() == "DistributionList.txt")
            lists += ReadFileText(entry.path());
    }
    EXPECT_EQ(contacts, 5);
    EXPECT_EQ(TextBlocks(lists, "Distribution list:").size(), 2u);
    EXPECT_TRUE(Has(lists, "Name:\t\t\t\tFreunde\n")) << lists;
    EXPECT_TRUE(Has(lists, "Name:\t\t\t\tTeam\n")) << lists;

    const ToolOutput members =
        RunTool("/usr/bin/python3 " +
                ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/store_items/pst_item_facts.py") + " " +
                ShellQuote(pst));
    EXPECT_EQ(members.m_strOut, "Freunde\tmember=Zo\xC3\xAB \xC3\x98rsted <zoe@example.org> SMTP\n"
                                "Freunde\tmember=Ann Lee <ann@example.org> SMTP\n"
                                "Team\tmember=Bj\xC3\xB6rn \xC3\x9C <bjoern@example.org> SMTP\n"
                                "Team\tmember=Carol <carol@example.org> SMTP\n");

    WriteFile(dir / "manifest.json", kExpected);
    EXPECT_EQ(CheckContacts(dir / "manifest.json", "pst", pst), "saved: 7\n");
}

// The same books as MSG files: one file per contact and per list in the book's folder, each read by
// olefile and converted by msgconvert.
TEST_F(AddressBookSaveTest, MsgFilesComeBackThroughIndependentReaders)
{
    const auto before = FolderState(profile);
    ScanAndSave(kOutputMsg, dir / "out");
    for (const SaveOutcomeLine& line : state.m_outcome.m_saveOutcome.arrLines)
        ADD_FAILURE() << SaveOutcomeLogLine(line);
    EXPECT_EQ(FolderState(profile), before);
    std::vector<fs::path> files;
    for (const char* book : {"Personal Address Book", "history"})
        for (const auto& entry : fs::directory_iterator(dir / "out" / book))
            files.push_back(entry.path());
    EXPECT_EQ(files.size(), 7u);
    for (const fs::path& file : files)
    {
        SCOPED_TRACE(file.string());
        const ToolOutput converted =
            RunTool("msgconvert --outfile - " + ShellQuote(file) + " 2>/dev/null | grep -a -c '^Subject: .'");
        EXPECT_EQ(converted.m_strOut, "1\n");
    }
    WriteFile(dir / "manifest.json", kExpected);
    EXPECT_EQ(CheckContacts(dir / "manifest.json", "msg", dir / "out"), "saved: 7\n");
}

// A book cut short, a book that is no database: each says what is wrong in the save's failures and in
// the log, what could be read of it is saved, and the mail and the other book are saved all the same.
TEST(AddressBookSave, BrokenBooksAreNamedAndTheSaveGoesOn)
{
    struct Case
    {
        const char* id;
        const char* file;
        std::string bytes;
        std::vector<std::string> failures; // parts of the failure lines, in order
        int64_t saved;
    };
    const std::string mork = kMorkBook;
    const Case cases[] = {
        {"a Mork book cut inside its second card",
         "history.mab",
         mork.substr(0, mork.find("[2(^83^A2)") + 8),
         {"address book \"history\" (", "history.mab): CellNotClosed at byte 578", "RowNotClosed at byte 576",
          "TableNotClosed at byte 483"},
         7 + 3 + 1 + 1}, // the mail, the whole SQLite book, the first card of the cut one
        {"a SQLite book that is no database",
         "abook.sqlite",
         "no database at all, only some words",
         {"address book \"Personal Address Book\" (",
          "abook.sqlite): not read: the file is no SQLite database"},
         7 + 2 + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempDir dir;
        const fs::path profile = dir / "profile";
        MakeThunderbirdProfile(profile);
        MakeAddressBooks(profile);
        WriteFile(profile / c.file, c.bytes);
        const auto before = FolderState(profile);
        ConversionState state;
        RecordingFrame frame;
        frame.state = &state;
        state.m_selection.m_nChosenClient = kClientThunderbird;
        state.m_selection.m_strSelectedPath = profile.string();
        frame.AddScanRootItem();
        CProfileReader(state, frame).StartScan(profile.string());
        frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        state.m_output.m_nOutputType = kOutputPst;
        state.m_output.m_bNewPst = 1;
        state.m_output.m_strOutputFolder = dir.Path().string();
        ASSERT_TRUE(RunClientSaveJob(state, frame));
        const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
        EXPECT_FALSE(outcome.bEndedOnError);
        EXPECT_EQ(outcome.nSaved, c.saved);
        EXPECT_TRUE(outcome.IsConsistent());
        EXPECT_EQ(outcome.nFailed, int64_t(outcome.Lines(ItemFate::Failed).size()));
        std::string failures, log;
        for (const std::string& f : outcome.Lines(ItemFate::Failed))
            failures += f + "\n";
        for (const std::string& line : frame.log)
            log += line + "\n";
        size_t at = 0;
        for (const std::string& part : c.failures)
        {
            at = failures.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << "\nin\n" << failures;
        }
        EXPECT_TRUE(Has(log, "Not saved: " + failures.substr(0, failures.find('\n')))) << log;
        EXPECT_EQ(FolderState(profile), before);
    }
}

// Every book the profile's preference file registers is read whatever its file is called, also in a
// sub-folder of the profile; one that cannot be read is named with why, and one that is not read (a
// folder, a path out of the profile) is named as not saved. A link is not followed, as the walk follows
// none (the walk's own line names it), and a registration without a file loses nothing: both are only
// logged. The mail and the usual books are saved all the same.
TEST(AddressBookSave, EveryRegisteredBookIsReadOrNamed)
{
    TempDir dir;
    const fs::path profile = dir / "profile";
    MakeThunderbirdProfile(profile);
    MakeAddressBooks(profile);
    MakeSqliteBook(profile / "good.sqlite");
    WriteFile(profile / "damaged.sqlite", std::string("SQLite format 3\0", 16) + std::string(4000, 'x'));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((profile / "odd.sqlite").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE people (name TEXT, mail TEXT);INSERT INTO people VALUES ('A', 'a@x');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    fs::create_directories(profile / "folder.sqlite");
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 300; ++i)
        many.emplace_back("m" + std::to_string(i),
                          "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Card " + std::to_string(i) + "\r\nEND:VCARD\r\n");
    fs::create_directories(profile / "books");
    MakeSqliteBook(profile / "books" / "big.sqlite", many, "");
    MakeSqliteBook(dir / "outside.sqlite");
    fs::create_symlink(dir / "outside.sqlite", profile / "link.sqlite");
    std::string prefs;
    for (const auto& [id, file] :
         std::vector<std::pair<std::string, std::string>>{{"good", "good.sqlite"},
                                                          {"damaged", "damaged.sqlite"},
                                                          {"odd", "odd.sqlite"},
                                                          {"folder", "folder.sqlite"},
                                                          {"big", "books/big.sqlite"},
                                                          {"up", "../outside.sqlite"},
                                                          {"etc", "/etc/passwd"},
                                                          {"link", "link.sqlite"},
                                                          {"ldap", "ldap.sqlite"}})
        prefs += "user_pref(\"ldap_2.servers." + id + ".description\", \"Book " + id + "\");\n" +
                 "user_pref(\"ldap_2.servers." + id + ".filename\", \"" + file + "\");\n";
    WriteFile(profile / "prefs.js", prefs);
    const auto before = FolderState(profile);

    ConversionState state;
    RecordingFrame frame;
    fs::create_directories(dir / "out");
    ScanAndSaveIntoNewPst(state, frame, kClientThunderbird, profile, dir / "out");

    std::string outcome = OutcomeText(state);
    for (size_t at; (at = outcome.find(profile.string())) != std::string::npos;)
        outcome.replace(at, profile.string().size(), "P");
    EXPECT_EQ(outcome,
              "saved: " + std::to_string(7 + 5 + 2 + 4 + 300) +
                  "\nsaved with repairs: 0\nnot saved: 5\nnot supported: 0\nfiltered: 0\nended early: no\n"
                  "Not saved\t1\tpassed over: /etc/passwd: the address book \"Book etc\" that P/prefs.js "
                  "registers lies outside the profile folder P and is not read; nothing of it was saved\n"
                  "Not saved\t1\tpassed over: P/folder.sqlite: the address book \"Book folder\" that "
                  "P/prefs.js registers is a folder, not a book file; nothing of it was saved\n"
                  "Not saved\t1\tpassed over: P/../outside.sqlite: the address book \"Book up\" that "
                  "P/prefs.js registers lies outside the profile folder P and is not read; nothing of it was "
                  "saved\n"
                  "Not saved\t1\taddress book \"Book damaged\" (P/damaged.sqlite): not read: no address "
                  "book: file is not a database\n"
                  "Not saved\t1\taddress book \"Book odd\" (P/odd.sqlite): not read: no address book: no "
                  "such table: properties\n");
    std::string log;
    for (const std::string& line : frame.log)
        log += line + "\n";
    EXPECT_TRUE(Has(log, "Warning: No file " + (profile / "ldap.sqlite").string() +
                             " for the address book \"Book ldap\" that " + (profile / "prefs.js").string() +
                             " registers; nothing to read\n"))
        << log;
    EXPECT_TRUE(Has(log, "Warning: Not read: the address book \"Book link\" that " +
                             (profile / "prefs.js").string() + " registers: " +
                             (profile / "link.sqlite").string() + " is a link, and links are not followed\n"))
        << log;
    // The books in a sub-folder and under other names are shown by their registered names.
    for (const char* book : {"Book good\" ", "Book big\" "})
        EXPECT_TRUE(Has(log, "Address book \"" + std::string(book))) << book << "\n" << log;
    EXPECT_EQ(FolderState(profile), before);
}

} // namespace
} // namespace velquin::test::save
