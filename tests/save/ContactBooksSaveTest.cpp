// Opera's address book and PocoMail's contact export, scanned by their sources and saved into a real PST
// by the save job: readpst and pffexport each find every contact exactly once, in the folder of its
// node, with what the book gave it.
#include "SaveTestFrame.h"
#include "output/SaveJob.h"
#include "pst/PstReadBack.h"
#include "sources/CMbxFile.h"
#include "sources/COperaMail.h"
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
    const std::string relative = fs::relative(folder, base).generic_string();
    const size_t slash = relative.find('/');
    return slash == std::string::npos ? std::string() : relative.substr(slash + 1);
}

// readpst's vCards (readpst -j 0: its forked workers would print a parent folder's items again), one line
// per contact: "folder: FN | EMAIL | ..." without the lines every card has.
std::string ReadpstContacts(const fs::path& pst, const fs::path& dir)
{
    const fs::path out = dir / "readpst";
    fs::create_directories(out);
    const CommandResult run = RunCommand("readpst -j 0 -r -cv -q -o " + Quote(out) + " " + Quote(pst));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> cards;
    for (const fs::path& file : FilesUnder(out, [](const fs::path& p) { return p.filename() == "contacts"; }))
    {
        std::string card;
        for (const std::string& line : Lines(ReadFileText(file)))
        {
            if (line == "BEGIN:VCARD")
                card = FolderBelowTop(file.parent_path(), out) + ":";
            else if (line == "END:VCARD")
                cards.push_back(card);
            else if (line.rfind("VERSION:", 0) != 0 && line.rfind("N:", 0) != 0 && !line.empty())
                card += " " + line;
        }
    }
    std::sort(cards.begin(), cards.end());
    std::string text;
    for (const std::string& card : cards)
        text += card + "\n";
    return text;
}

// pffexport's contacts, one line each: "folder: subject".
std::string PffexportContacts(const fs::path& pst, const fs::path& dir)
{
    const CommandResult run = RunCommand("cd " + Quote(dir) + " && pffexport -q -t pff " + Quote(pst));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> items;
    for (const fs::path& file :
         FilesUnder(dir / "pff.export", [](const fs::path& p) { return p.filename() == "Contact.txt"; }))
    {
        const std::string text = FoldTabs(ReadFileText(file));
        const size_t at = text.find("\nSubject: ");
        const std::string subject = at == std::string::npos
                                        ? std::string()
                                        : text.substr(at + 10, text.find('\n', at + 10) - at - 10);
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
    const struct
    {
        const char* client;
        const char* file;
        std::string book;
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
            state.m_selection.m_bOperaMail = 1;
            COperaMail(state, frame).StartScan(input.string());
        }
        else
        {
            state.m_selection.m_bMbxFile = 1;
            CMbxFile(state, frame).StartScan(input.string());
        }
        frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        state.m_output.m_nOutputType = kOutputPst;
        state.m_output.m_bNewPst = 1;
        state.m_output.m_strOutputFolder = (dir.Path() / "out").string();
        fs::create_directories(dir.Path() / "out");
        ASSERT_TRUE(RunSaveJob(state, frame));
        EXPECT_TRUE(state.m_outcome.m_saveOutcome.Complete()) << state.m_outcome.m_saveOutcome.strError;

        const fs::path pst = dir.Path() / "out" / "Outlook.pst";
        EXPECT_EQ(ReadpstContacts(pst, dir.Path()), c.readpst);
        EXPECT_EQ(PffexportContacts(pst, dir.Path()), c.pffexport);
    }
}

} // namespace velquin::test::save
