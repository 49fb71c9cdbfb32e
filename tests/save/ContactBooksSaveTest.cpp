// Opera's address book and PocoMail's contact export, scanned by their sources and saved into a real PST
// by the save job: readpst and pffexport each find every contact exactly once, in the folder of its
// node, with what the book gave it.
#include "SaveTestFrame.h"
#include "pst/PstReadBack.h"
#include "scan/MailSources.h"
#include "sources/CMbxFile.h"
#include "sources/COperaMail.h"
#include "state/MailClientTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// A folder path below the store's top folder: "Contacts/Work-Private".
std::string FolderBelowTop(const fs::path& folder, const fs::path& base)
{
    // The generic form uses '/' on every platform. For base "out" and folder
    // "out/X/Contacts/Work-Private", relative is "X/Contacts/Work-Private", and the part after the
    // first slash is "Contacts/Work-Private".
    const std::string relative = fs::relative(folder, base).generic_string();
    const size_t slash = relative.find('/');
    // With no slash the folder is the top folder itself, or base itself ("."), and its contacts
    // get an empty prefix such as ": FN:...".
    return slash == std::string::npos ? std::string() : relative.substr(slash + 1);
}

// readpst's vCards (readpst -j 0: its forked workers would print a parent folder's items again), one line
// per contact: "folder: FN | EMAIL | ..." without the lines every card has.
std::string ReadpstContacts(const fs::path& pst, const fs::path& dir)
{
    const fs::path out = dir / "readpst";
    fs::create_directories(out);
    // -r writes each PST folder as a directory of its own, -cv writes contacts as vCards, and -q
    // keeps the output quiet so run.output only holds errors for the failure message.
    const CommandResult run = RunCommand("readpst -j 0 -r -cv -q -o " + Quote(out) + " " + Quote(pst));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> cards;
    // readpst puts each folder's contacts into one file named "contacts" in that folder's
    // directory, so the file's parent gives the folder.
    for (const fs::path& file : FilesUnder(out, [](const fs::path& p) { return p.filename() == "contacts"; }))
    {
        std::string card;
        for (const std::string& line : Lines(ReadFileText(file)))
        {
            // Each card becomes one line: BEGIN starts it with the folder and a colon, and END
            // stores it. The VERSION and N lines and blank lines are dropped; rfind(x, 0) == 0
            // tests for a prefix.
            if (line == "BEGIN:VCARD")
                card = FolderBelowTop(file.parent_path(), out) + ":";
            else if (line == "END:VCARD")
                cards.push_back(card);
            else if (line.rfind("VERSION:", 0) != 0 && line.rfind("N:", 0) != 0 && !line.empty())
                card += " " + line;
        }
    }
    // Sorting makes the text independent of directory order. Because '/' sorts before ':',
    // "Contacts/Work-Private/Team:" comes before "Contacts/Work-Private:", which comes before
    // "Contacts:", as the expected strings are laid out.
    std::sort(cards.begin(), cards.end());
    std::string text;
    for (const std::string& card : cards)
        text += card + "\n";
    return text;
}

// pffexport's contacts, one line each: "folder: subject".
std::string PffexportContacts(const fs::path& pst, const fs::path& dir)
{
    // pffexport writes into "pff.export" below the current directory, hence the cd into dir.
    const CommandResult run = RunCommand("cd " + Quote(dir) + " && pffexport -q -t pff " + Quote(pst));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> items;
    // Each exported contact is a directory holding a Contact.txt, so a contact's folder is the
    // parent of that directory.
    for (const fs::path& file :
         FilesUnder(dir / "pff.export", [](const fs::path& p) { return p.filename() == "Contact.txt"; }))
    {
        const std::string text = FoldTabs(ReadFileText(file));
        // 10 is the length of "\nSubject: ". A missing Subject line leaves the subject empty. With
        // no newline after it, find returns npos, the length wraps to a huge value, and substr
        // takes the rest of the text.
        const size_t at = text.find("\nSubject: ");
        const std::string subject = at == std::string::npos
                                        ? std::string()
                                        : text.substr(at + 10, text.find('\n', at + 10) - at - 10);
        // Two parent_path steps go from Contact.txt past the contact's own directory to its
        // folder.
        items.push_back(FolderBelowTop(file.parent_path().parent_path(), dir / "pff.export") + ": " +
                        subject);
    }
    std::sort(items.begin(), items.end());
    std::string text;
    for (const std::string& item : items)
        text += item + "\n";
    return text;
}

} // namespace

TEST(ContactBooksSave, EveryContactOnceInTheFolderOfItsNode)
{
    // Each row is one client: the book file written into the scanned folder, and the readpst and
    // pffexport lines expected after the save, already sorted as the helpers sort them.
    const struct
    {
        const char* client;
        const char* file;
        // Opera: Ann lies at the top, Bob in folder Work-Private, and Cy in Team inside it, as the
        // expected folders show. Ann's two addresses, split at the \x02 bytes, become two EMAIL
        // lines. Bob's DESCRIPTION keeps everything after its first '=' as NOTE. Bob's lone byte
        // 0xFC is invalid UTF-8 in a book that declares utf8, and it comes out as U+FFFD (EF BF
        // BD).
        std::string book;
        // PocoMail: the quoted field with CRLF and doubled quotes becomes the NOTE "line one\nline
        // "two"". The 0xFC bytes come out as UTF-8 C3 BC, with the double space kept. The row
        // "Friends" holds a quoted record whose contact lands in "Address Book/Friends". vCard
        // escapes the comma in each name as "\,".
        const char* readpst;
        const char* pffexport;
    } cases[] = {
        {"opera", "contacts.adr",
         "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n\n"
         "#CONTACT\n\tNAME=Ann Lee\n\tSHORT NAME=annie\n\tURL=http://ann.example\n"
         "\tMAIL=ann@example.com\x02\x02"
         "ab@example.org\n\tPICTUREURL=http://ann.example/me.png\n\tFAX=555-1\n\n"
         "#FOLDER\n\tNAME=Work-Private\n\n"
         "#CONTACT\n\tNAME=Bob M\xFCller\n\tMAIL=bob@example.com\n\tFAX=555-2\n\tDESCRIPTION=NAME=x\n\n"
         "#FOLDER\n\tNAME=Team\n\n#CONTACT\n\tNAME=Cy\n\tMAIL=cy@example.com\n\n-\n\n-\n",
         "Contacts/Work-Private/Team: FN:Cy EMAIL:cy@example.com\n"
         "Contacts/Work-Private: FN:Bob M\xEF\xBF\xBDller EMAIL:bob@example.com TEL;TYPE=fax,pref:555-2 "
         "NOTE:NAME=x\n"
         // (readpst shows only the business and personal home pages as URL, not the contact's web page)
         "Contacts: FN:Ann Lee EMAIL:ann@example.com EMAIL:ab@example.org TEL;TYPE=fax,pref:555-1\n",
         "Contacts/Work-Private/Team: Cy\n"
         "Contacts/Work-Private: Bob M\xEF\xBF\xBDller\n"
         "Contacts: Ann Lee\n"},
        {"pocomail", "Address Book.ini",
         ",\"Lee, Ann\",,\"line one\r\nline \"\"two\"\"\",,Ann,,Lee,ann@example.com" + std::string(51, ',') +
             "0,0,1,\r\n,J\xFCrgen  M\xFCller,,,,,,,j@example.com" + std::string(51, ',') +
             "0,0,1,\r\n,Friends,\"," + "\"\"Doe, Cy\"\",,,,,,,cy@example.com" + std::string(51, ',') +
             "0,0,1,\",1,0,1,\r\n",
         "Address Book/Friends: FN:Doe\\, Cy EMAIL:cy@example.com\n"
         "Address Book: FN:J\xC3\xBCrgen  M\xC3\xBCller EMAIL:j@example.com\n"
         "Address Book: FN:Lee\\, Ann EMAIL:ann@example.com NOTE:line one\\nline \"two\"\n",
         "Address Book/Friends: Doe, Cy\n"
         "Address Book: J\xC3\xBCrgen  M\xC3\xBCller\n"
         "Address Book: Lee, Ann\n"},
    };
    for (const auto& c : cases)
    {
        // Failures inside the loop are labelled with the client whose row failed.
        SCOPED_TRACE(c.client);
        TempDir dir;
        const fs::path input = dir.Path() / "Mail";
        WriteFile(input / c.file, c.book);
        ConversionState state;
        RecordingFrame frame;
        frame.state = &state;
        state.m_selection.m_strSelectedPath = input.string();
        frame.AddScanRootItem();
        if (std::string(c.client) == "opera")
        {
            state.m_selection.m_nChosenClient = kClientOperaMail;
            SourceOnState<COperaMail>(state, frame).StartScan(input.string());
        }
        else
        {
            state.m_selection.m_nChosenClient = kClientPocoMail;
            SourceOnState<CMbxFile>(state, frame).StartScan(input.string());
        }
        // Checking the scan's root item selects the whole scanned tree for the save.
        frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        state.m_output.m_nOutputType = kOutputPst;
        // A new PST goes into the output folder as Outlook.pst, the name read back below.
        state.m_output.m_bNewPst = 1;
        state.m_output.m_strOutputFolder = (dir.Path() / "out").string();
        fs::create_directories(dir.Path() / "out");
        // ASSERT in a loop leaves the whole test, so a failed save skips the rows after it.
        ASSERT_TRUE(RunClientSaveJob(state, frame));
        EXPECT_TRUE(state.m_outcome.m_saveOutcome.Complete()) << state.m_outcome.m_saveOutcome.strError;

        const fs::path pst = dir.Path() / "out" / "Outlook.pst";
        // The two readers work in different subfolders of dir ("readpst" and "pff.export"), so
        // their files never mix.
        EXPECT_EQ(ReadpstContacts(pst, dir.Path()), c.readpst);
        EXPECT_EQ(PffexportContacts(pst, dir.Path()), c.pffexport);
    }
}

// Mozilla Mail's two kinds of address book beside its mail, saved into a PST and as MSG files: every
// contact once, in the folder of its book, and the LDIF book's mailing list as a distribution list, as
// readpst, pffexport and pypff find them in the PST and msgconvert and olefile in the MSG files.
TEST(ContactBooksSave, MozillaBooksIntoAPstAndAsMsgFiles)
{
    TempDir dir;
    const fs::path input = dir.Path() / "Mozilla";
    WriteFile(input / "Inbox" / "1.txt", "Received: from x\nFrom: a@example.org\nTo: b@example.org\n"
                                         "Subject: Hello\nDate: Mon, 04 Mar 2024 10:00:00 +0000\n\nBody.\n");
    // The list Team names its members by the dn of each card. Ann's telephoneNumber is expected as
    // a work voice TEL.
    WriteFile(input / "abook.ldif",
              "version: 1\n\ndn: cn=Ann Lee,mail=ann@example.com\nobjectclass: top\n"
              "givenName: Ann\nsn: Lee\ncn: Ann Lee\nmail: ann@example.com\n"
              "mozillaSecondEmail: ab@example.org\ntelephoneNumber: 555-1\n\n"
              "dn: cn=J\xC3\xBCrgen,mail=j@example.com\ncn:: SsO8cmdlbg==\n"
              "mail: j@example.com\ndescription: line one\n\n"
              "dn: cn=Team\nobjectclass: groupOfNames\ncn: Team\n"
              "member: cn=Ann Lee,mail=ann@example.com\nmember: cn=J\xC3\xBCrgen,mail=j@example.com\n");
    // Fields are tab-separated: first name, last name, two empty fields, then the address as the
    // fifth field. The loop adds 32 more tabs, giving 37 fields in all.
    std::string row = "Bo\tM\xFCller\t\t\tbo@example.com";
    for (int i = 5; i <= 36; ++i)
        row += '\t';
    WriteFile(input / "Inbox" / "friends.txt", row + "\n");

    // The same scanned input is saved once as a PST and once as MSG files.
    for (const int kind : {kOutputPst, kOutputMsg})
    {
        SCOPED_TRACE(kind);
        ConversionState state;
        RecordingFrame frame;
        frame.state = &state;
        state.m_selection.m_nChosenClient = kClientMozillaMail;
        state.m_selection.m_strSelectedPath = input.string();
        frame.AddScanRootItem();
        SourceOnState<COperaMail>(state, frame).StartScan(input.string());
        frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        // Each kind gets its own output folder, so the MSG checks never see the PST.
        const fs::path out = dir.Path() / ("out" + std::to_string(kind));
        fs::create_directories(out);
        state.m_output.m_nOutputType = kind;
        state.m_output.m_bNewPst = kind == kOutputPst;
        state.m_output.m_strOutputFolder = out.string();
        ASSERT_TRUE(RunClientSaveJob(state, frame));
        EXPECT_TRUE(state.m_outcome.m_saveOutcome.Complete()) << state.m_outcome.m_saveOutcome.strError;
        // A clean save has no outcome lines, so each line present is reported as a failure.
        for (const SaveOutcomeLine& line : state.m_outcome.m_saveOutcome.arrLines)
            ADD_FAILURE() << SaveOutcomeLogLine(line);

        WriteFile(dir.Path() / "manifest.json",
                  R"([{"folder": "Contacts/abook.ldif", "contacts": [
                        {"name": "Ann Lee", "emails": ["ann@example.com", "ab@example.org"]},
                        {"name": "J\u00fcrgen", "emails": ["j@example.com"]}],
                      "lists": [{"name": "Team", "members": ["ann@example.com", "j@example.com"]}]},
                     {"folder": "Contacts/friends.txt",
                      "contacts": [{"name": "Bo M\u00fcller", "emails": ["bo@example.com"]}], "lists": []}])");
        const fs::path output = kind == kOutputPst ? out / "Outlook.pst" : out;
        const CommandResult check = RunCommand(
            "/usr/bin/python3 " + Quote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/check_saved_contacts.py") +
            " " + Quote(dir.Path() / "manifest.json") + (kind == kOutputPst ? " pst " : " msg ") +
            Quote(output));
        // 4 is the three contacts plus the distribution list Team.
        EXPECT_EQ(check.output, "saved: 4\n");
        if (kind == kOutputPst)
        {
            EXPECT_EQ(ReadpstContacts(output, dir.Path() / "pst"),
                      "Contacts/abook.ldif: FN:J\xC3\xBCrgen EMAIL:j@example.com NOTE:line one\n"
                      "Contacts/abook.ldif: FN:Lee\\, Ann EMAIL:ann@example.com EMAIL:ab@example.org "
                      "TEL;TYPE=work,voice:555-1\n"
                      "Contacts/friends.txt: FN:M\xC3\xBCller\\, Bo EMAIL:bo@example.com\n");
            EXPECT_EQ(PffexportContacts(output, dir.Path()), "Contacts/abook.ldif: Ann Lee\n"
                                                             "Contacts/abook.ldif: J\xC3\xBCrgen\n"
                                                             "Contacts/friends.txt: Bo M\xC3\xBCller\n");
            // The MSG checks below apply only to the MSG save.
            continue;
        }
        std::vector<std::string> subjects;
        for (const fs::path& file :
             FilesUnder(out, [](const fs::path& p) { return p.extension() == ".msg"; }))
            if (file.string().find("Contacts") != std::string::npos)
            {
                // msgconvert ends its lines with CRLF, and grep keeps the line end, so each
                // expected subject ends in "\r\n". -a makes grep treat the output as text.
                const CommandResult converted = RunCommand("msgconvert --outfile - " + Quote(file) +
                                                           " 2>/dev/null | grep -a '^Subject: '");
                subjects.push_back(fs::relative(file.parent_path(), out).string() + ": " + converted.output);
            }
        std::sort(subjects.begin(), subjects.end());
        // (msgconvert writes the subject in Latin-1 when it fits)
        EXPECT_EQ(subjects, (std::vector<std::string>{"Contacts/abook.ldif: Subject: Ann Lee\r\n",
                                                      "Contacts/abook.ldif: Subject: J\xFCrgen\r\n",
                                                      "Contacts/abook.ldif: Subject: Team\r\n",
                                                      "Contacts/friends.txt: Subject: Bo M\xFCller\r\n"}));
    }
}

// List members of an LDIF export that name no card of the book: each list is saved with what it has,
// and the members it lost are one repair of that list with their count and first places, not one
// "Not saved" line and one lost item per member.
TEST(ContactBooksSave, UnfoundListMembersAreOneRepairOfTheirList)
{
    TempDir dir;
    const fs::path input = dir.Path() / "Mozilla";
    std::string ldif =
        "version: 1\n\ndn: cn=Ann,mail=ann@example.com\ncn: Ann\nmail: ann@example.com\n\n"
        "dn: cn=Team\nobjectclass: groupOfNames\ncn: Team\nmember: cn=Ann,mail=ann@example.com\n";
    // Line i = 0 is 8 + 9 + 20 + 1 = 38 bytes long. The header, Ann's card and the first four
    // lines of Team take 158 bytes, which gives the first places 158, 196, 234 and so on, 38
    // apart.
    for (int i = 0; i < 2000; ++i)
        ldif += "member: cn=Gone " + std::to_string(i) + ",mail=g" + std::to_string(i) + "@example.com\n";
    // The 2000 lines take 380 + 3600 + 37800 + 44000 = 85780 bytes, ending at 85938. The 50 bytes
    // of Other's dn, objectclass and cn lines then put "member: cn=Nobody" at byte 85988.
    ldif += "\ndn: cn=Other\nobjectclass: groupOfNames\ncn: Other\nmember: cn=Nobody\n";
    WriteFile(input / "abook.ldif", ldif);
    ConversionState state;
    RecordingFrame frame;
    fs::create_directories(dir.Path() / "out");
    ScanAndSaveIntoNewPst(state, frame, kClientMozillaMail, input, dir.Path() / "out");
    // Ann is the one card saved. Each list counts once under repairs, and its lost members are one
    // line with the count and the first five places.
    EXPECT_EQ(
        OutcomeText(state),
        "saved: 1\nsaved with repairs: 2\nnot saved: 0\nnot supported: 0\nfiltered: 0\nended early: no\n"
        "Saved with repairs\t1\tdistribution list \"Team\" in folder \"Contacts\": ListMemberNotFound 2000 "
        "times, first at bytes 158, 196, 234, 272, 310: the member \"cn=Gone 0,mail=g0@example.com\" of the "
        "list \"Team\" is no card of the book\n"
        "Saved with repairs\t1\tdistribution list \"Other\" in folder \"Contacts\": ListMemberNotFound at "
        "byte 85988: the member \"cn=Nobody\" of the list \"Other\" is no card of the book\n");
    // Each list keeps the members that are cards (pypff reads the PST).
    const CommandResult members = RunCommand(
        "/usr/bin/python3 " + Quote(fs::path(VELQUIN_SOURCE_DIR) / "tests/store_items/pst_item_facts.py") +
        " " + Quote(dir.Path() / "out" / "Outlook.pst"));
    // Team keeps only Ann, the one member that is a card of the book.
    EXPECT_EQ(members.output, "Team\tmember=Ann <ann@example.com> SMTP\n");
}

} // namespace velquin::test::save
