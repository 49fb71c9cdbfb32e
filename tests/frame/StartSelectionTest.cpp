// The start dialog's rules without a display: the client table and its codes and flags, the default
// folders, the file grid's sizes, sort orders and ticks, Convert's selection, the resume file written and
// read back (also an older file with unescaped paths), and the close-time report.
#include "frame/StartSelection.h"
#include "frame/ChooserStartFolder.h"
#include "frame/CloseReport.h"
#include "frame/DefaultProfilePath.h"
#include "frame/FormatFileSize.h"
#include "frame/SelectedFilesGridModel.h"
#include "frame/SettingsXml.h"
#include "state/MailClientTable.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <clocale>
#include <fstream>
#include <gtest/gtest.h>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// Each list position gives its code, family text and kind of mail store; the secondary-client (Mork
// address book) flag only from the list, never from the close table.
TEST(MailClientTable, PositionsCodesAndKinds)
{
    using K = MailStoreKind;
    struct Case
    {
        int position, code;
        const char* family;
        MailStoreKind kind;
        bool addressBooks;
    };
    const Case cases[] = {
        {1, 1, "MBOX File", K::MozillaProfile, false}, {2, 18, "GoogleTakeOut", K::GoogleTakeout, false},
        {3, 2, "MBOX File", K::MozillaProfile, false}, {5, 4, "MBX File", K::Mbx, true},
        {7, 6, "MacLiveMail", K::AppleMail, false},    {13, 12, "MozillaMail", K::OperaMail, false},
        {15, 14, "ClawsMail", K::MessageFiles, false}, {16, 15, "Cone", K::Evolution, false},
        {18, 17, "Gnu", K::Evolution, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(ClientCodeAt(c.position), c.code);
        EXPECT_EQ(ClientPositionOfCode(c.code), c.position);
        ConversionState state;
        state.m_selection.m_bAppleMailAsMbox = 1; // a finding of an earlier choice is cleared
        ApplyClientPosition(state, c.position);
        EXPECT_EQ(state.m_selection.m_strClientName, c.family);
        EXPECT_EQ(ChosenClientCode(state.m_selection), c.code);
        EXPECT_EQ(ChosenStoreKind(state.m_selection), c.kind);
        EXPECT_FALSE(AppleMailInMboxLayout(state.m_selection));
        EXPECT_TRUE(HasClientFamily(state));
        EXPECT_EQ(state.m_selection.m_bSecondaryClient, c.addressBooks ? 1 : 0);
        EXPECT_FALSE(NoClientChosen(state.m_selection));

        ConversionState closed;
        EXPECT_TRUE(ApplyClientCode(closed, c.code, false));
        EXPECT_EQ(ChosenClientCode(closed.m_selection), c.code);
        EXPECT_EQ(closed.m_selection.m_bSecondaryClient, 0);
    }
    EXPECT_EQ(MailClientList().size(), 19u);
    EXPECT_EQ(ClientCodeAt(0), 0);
    EXPECT_EQ(ClientCodeAt(19), -1);

    ConversionState none;
    ApplyClientPosition(none, 0);
    EXPECT_TRUE(NoClientChosen(none.m_selection));
    EXPECT_FALSE(HasClientFamily(none));
    ConversionState unknown;
    unknown.m_selection.m_nChosenClient = kClientEudora;
    EXPECT_FALSE(ApplyClientCode(unknown, 99, false));
    EXPECT_FALSE(HasClientFamily(unknown));
}

// The client names line up in the list: each begins with the same one space (Spicebird had none), while
// the prompt of entry 0 stands apart, flush left.
TEST(MailClientTable, ClientNamesLineUp)
{
    const auto& list = MailClientList();
    EXPECT_EQ(list[0].strText, "Select Mail Client");
    for (size_t i = 1; i < list.size(); ++i)
    {
        SCOPED_TRACE(list[i].strText);
        ASSERT_GE(list[i].strText.size(), 2u);
        EXPECT_EQ(list[i].strText[0], ' ');
        EXPECT_NE(list[i].strText[1], ' ');
    }
}

// The first of a client's usual folders that exists; the no-default text for a client without one.
TEST(DefaultProfilePath, FirstExistingFolderOfTheClient)
{
    test::TempDir home;
    fs::create_directories(home / ".mozilla-thunderbird");
    fs::create_directories(home / ".sylpheed-2.0");
    fs::create_directories(home / "Mail");
    fs::create_directories(home / ".local/share/evolution/mail");
    struct Case
    {
        int position;
        std::string expected;
        bool lookup;
    };
    const Case cases[] = {
        {0, "", false},
        {1, (home / ".mozilla-thunderbird").string(), true},
        {15, (home / "Mail").string(), true}, // Sylpheed's settings name no mailbox: its default one
        {14, (home / ".local/share/evolution/mail").string(), true},
        {9, kNoDefaultPath, true},   // SeaMonkey's folder is missing
        {7, kNoDefaultPath, false},  // Apple Mail keeps no folder here
        {13, kNoDefaultPath, false}, // Mozilla Mail is not given Opera's folder
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        ConversionState state;
        ApplyClientPosition(state, c.position);
        EXPECT_EQ(DefaultProfilePath(state, home.Path()), c.expected);
        EXPECT_EQ(HasDefaultProfileLookup(state), c.lookup);
    }
}

// Claws Mail and Sylpheed start where their settings' folderlist.xml keeps the local mailbox (relative to
// the home folder or absolute), not in the settings folder: an IMAP folder or a mailbox that is gone is
// passed over, and without a named one that exists ~/Mail is the mailbox.
TEST(DefaultProfilePath, ClawsMailStartsAtTheMailboxItsSettingsName)
{
    const auto folderList = [](const std::string& folders)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<folderlist config_version=\"5\">\n" + folders +
               "</folderlist>\n";
    };
    struct Case
    {
        const char* id;
        const char* settings;             // the settings folder, "" for none
        std::string list;                 // its folderlist.xml, "" for none
        std::vector<const char*> folders; // made below the home folder
        const char* expected;             // below the home folder; "" for none
    };
    const Case cases[] = {
        {"relative",
         ".claws-mail",
         folderList("<folder type=\"mh\" name=\"Mailbox\" path=\"Post\"/>\n"),
         {"Post", "Mail"},
         "Post"},
        {"absolute",
         ".claws-mail",
         folderList("<folder type=\"mh\" name=\"Mailbox\" path=\"@/Deep/Box\"/>\n"),
         {"Deep/Box"},
         "Deep/Box"},
        {"imap and gone passed over",
         ".sylpheed-2.0",
         folderList("<folder type=\"imap\" name=\"Work\" path=\"imapcache\"/>\n"
                    "<folder type=\"mh\" name=\"Old\" path=\"Gone\"/>\n"
                    "<folder type=\"mh\" name=\"Mailbox\" path=\"Mail2\"/>\n"),
         {"imapcache", "Mail2"},
         "Mail2"},
        {"no list", ".claws-mail", "", {"Mail"}, "Mail"},
        {"broken list", ".claws-mail", "<folderlist><folder", {"Mail"}, "Mail"},
        {"nothing", ".claws-mail", "", {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        test::TempDir home;
        std::string list = c.list;
        if (const size_t at = list.find('@'); at != std::string::npos)
            list.replace(at, 1, home.Path().string());
        fs::create_directories(home / c.settings);
        if (!list.empty())
            test::WriteFileText(home / c.settings / "folderlist.xml", list);
        for (const char* folder : c.folders)
            fs::create_directories(home / folder);
        ConversionState state;
        ApplyClientPosition(state, 11);
        EXPECT_EQ(DefaultProfilePath(state, home.Path()),
                  *c.expected ? (home / c.expected).string() : std::string(kNoDefaultPath));
    }
}

// A chooser opens at the folder the shown path names, or the nearest folder above it that exists; with
// no usable path (empty, relative such as the no-default text, or gone up to the root) at home.
TEST(ChooserStartFolder, ShownPathElseHome)
{
    test::TempDir dir;
    fs::create_directories(dir / "Mail" / "inbox");
    test::WriteFileText(dir / "Mail" / "backup.pst", "x");
    const fs::path home = dir / "home";
    const std::pair<std::string, std::string> cases[] = {
        {(dir / "Mail" / "inbox").string(), (dir / "Mail" / "inbox").string()},
        {(dir / "Mail" / "backup.pst").string(), (dir / "Mail").string()},
        {(dir / "Mail" / "new" / "Outlook.pst").string(), (dir / "Mail").string()},
        {"", home.string()},
        {kNoDefaultPath, home.string()},
        {"Mail", home.string()},
        {"/no-such-folder-here/x", home.string()},
    };
    for (const auto& [shown, expected] : cases)
        EXPECT_EQ(ChooserStartFolder(shown, home), expected) << shown;
}

// Size texts of both forms by their value; "1.57GB" above "1.52GB" and "5GB" above "900MB".
TEST(SelectedFilesGrid, SizesCompareByValueWithUnits)
{
    struct Case
    {
        const char* text;
        double bytes;
    };
    const Case values[] = {
        {"4.88 KB", 4.88 * 1024},
        {"1.50MB", 1.5 * 1048576},
        {"1.57GB", 1.57 * 1073741824.0},
        {"1023(Bytes)", 1023},
        {"5GB", 5 * 1073741824.0},
        {"1KB", 1024},
        {"junk", 0},
        {"", 0},
        {"12 xB", 12},
    };
    for (const Case& c : values)
        EXPECT_DOUBLE_EQ(SizeTextValue(c.text), c.bytes) << c.text;

    // A decimal comma locale does not change how the sizes read.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
    {
        EXPECT_DOUBLE_EQ(SizeTextValue("1.50MB"), 1.5 * 1048576);
        std::setlocale(LC_ALL, "C");
    }

    SelectedFilesGridModel grid;
    grid.AddFileRow("/m/b", "1.52GB", false);
    grid.AddFileRow("/m/a", "1.57GB", false);
    grid.AddFileRow("/m/c", "900MB", false);
    grid.AddFileRow("/m/d", "5GB", false);
    grid.Sort(SelectedFilesGridModel::kColumnSize, false);
    std::vector<std::string> order;
    for (const auto& row : grid.Rows())
        order.push_back(row.strSize);
    EXPECT_EQ(order, (std::vector<std::string>{"5GB", "1.57GB", "1.52GB", "900MB"}));

    SelectedFileRow upper{false, "C:/MAIL/a.MBX", ""}, lower{false, "c:/mail/A.mbx", ""};
    EXPECT_EQ(SelectedFilesGridModel::CompareRows(upper, lower, SelectedFilesGridModel::kColumnPath), 0);

    struct SizeCase
    {
        uint64_t bytes;
        const char* text;
    };
    for (const SizeCase& c : {SizeCase{1023, "1023 bytes"}, SizeCase{1536, "1.50 KB"},
                              SizeCase{1048576, "1.00 MB"}, SizeCase{5ull << 30, "5.00 GB"}})
    {
        EXPECT_EQ(FormatSizeText(c.bytes), c.text) << c.bytes;
        EXPECT_DOUBLE_EQ(SizeTextValue(c.text), double(c.bytes)) << c.text;
    }
    EXPECT_TRUE(IsEmptySizeText(FormatSizeText(0)));
}

// A ticked file row leaves the header box empty; a header click ticks all, a second unticks all; a
// user's tick shows in the header while any row is ticked.
TEST(SelectedFilesGrid, HeaderAndRowTicks)
{
    SelectedFilesGridModel grid;
    grid.AddFileRow("/a", "1KB", true);
    EXPECT_EQ(grid.HeaderCheck(), 0);
    grid.AddFileRow("/b", "2KB", false);
    grid.OnHeaderClick();
    EXPECT_EQ(grid.HeaderCheck(), 1);
    EXPECT_EQ(grid.TickedPaths(), (std::vector<std::string>{"/a", "/b"}));
    grid.OnHeaderClick();
    EXPECT_TRUE(grid.TickedPaths().empty());
    grid.ToggleRow(1);
    EXPECT_EQ(grid.HeaderCheck(), 1);
    grid.ToggleRow(1);
    EXPECT_EQ(grid.HeaderCheck(), 0);
    grid.ToggleRow(7); // no such row: nothing changes
    EXPECT_EQ(grid.HeaderCheck(), 0);

    SelectedFilesGridModel senders;
    senders.AddCheckedRow("a@example.org");
    EXPECT_EQ(senders.HeaderCheck(), 1);
}

// Convert's selection and its resume text, and its refusals.
TEST(StartSelection, ConvertLeavesTheSelectionAndItsResumeText)
{
    {
        ConversionState state;
        ApplyClientPosition(state, 1);
        state.m_selection.m_strSelectedPath = "/home/u/.thunderbird/abcd.default";
        SelectedFilesGridModel grid;
        ASSERT_EQ(ApplyConvert(state, 1, grid), ConvertRefusal::None);
        EXPECT_EQ(state.m_selection.m_nEmailClient, 1);
        EXPECT_EQ(state.m_selection.m_strSettingsXml,
                  "<Details><EmailClient>1</EmailClient><FilePath>/home/u/.thunderbird/"
                  "abcd.default</FilePath></Details>");
        EXPECT_TRUE(state.m_selection.m_arrSelectedFiles.empty());
    }
    {
        ConversionState state;
        ApplyClientPosition(state, 2);
        state.m_selection.m_bUseFileList = 1;
        SelectedFilesGridModel grid;
        grid.AddFileRow("/t/a.mbox", "1KB", true);
        grid.AddFileRow("/t/b.mbox", "1KB", false);
        grid.AddFileRow("/t/c.mbox", "1KB", true);
        ASSERT_EQ(ApplyConvert(state, 2, grid), ConvertRefusal::None);
        EXPECT_EQ(state.m_selection.m_nEmailClient, 18);
        ASSERT_EQ(state.m_selection.m_arrSelectedFiles.size(), 2u);
        EXPECT_EQ(state.m_selection.m_arrSelectedFiles[1].strPath, "/t/c.mbox");
        EXPECT_EQ(state.m_selection.m_strSettingsXml,
                  "<Details><EmailClient>18</EmailClient><FilePath></FilePath><Files>"
                  "<Filesdetail xml:space=\"preserve\" FileName=\"/t/a.mbox\"  />"
                  "<Filesdetail xml:space=\"preserve\" FileName=\"/t/c.mbox\"  /></Files></Details>");
    }
    struct Refusal
    {
        int position;
        std::string path;
        bool fileList;
        ConvertRefusal expected;
    };
    for (const Refusal& r : {Refusal{0, "/x", false, ConvertRefusal::NoClient},
                             Refusal{9, kNoDefaultPath, false, ConvertRefusal::NoMailbox},
                             Refusal{1, "", false, ConvertRefusal::NoMailbox},
                             Refusal{1, "/x", true, ConvertRefusal::NoMailbox}})
    {
        ConversionState state;
        ApplyClientPosition(state, r.position);
        state.m_selection.m_strSelectedPath = r.path;
        state.m_selection.m_bUseFileList = r.fileList;
        SelectedFilesGridModel grid;
        grid.AddFileRow("/t/unticked", "1KB", false);
        EXPECT_EQ(ApplyConvert(state, r.position, grid), r.expected) << r.position << r.path;
        EXPECT_TRUE(state.m_selection.m_strSettingsXml.empty());
        EXPECT_EQ(state.m_selection.m_nEmailClient, -1);
    }
}

// A search's files reach the grid unticked, empty files left out; the count is this search's rows.
TEST(StartSelection, FoundFilesCountTheRowsThisSearchAdded)
{
    ConversionState state;
    SelectedFilesGridModel grid;
    state.m_selection.m_arrFindFiles = {{"/a", "1.00 KB"}, {"/b", "0(Bytes)"}, {"/c", "2.00MB"}};
    EXPECT_EQ(ListFoundFiles(state, grid), 2);
    EXPECT_TRUE(state.m_selection.m_arrFindFiles.empty());
    state.m_selection.m_arrFindFiles = {{"/d", "3.00 KB"}};
    EXPECT_EQ(ListFoundFiles(state, grid), 1);
    EXPECT_EQ(grid.RowCount(), 3u);
    EXPECT_TRUE(grid.TickedPaths().empty());

    test::TempDir dir;
    WriteFile(dir / "Inbox", std::string(1536, 'x'));
    state.m_selection.m_strSelectedPath = (dir / "Inbox").string();
    EXPECT_TRUE(AddChosenFileRow(state, grid));
    EXPECT_EQ(grid.Rows().back().strSize, "1.50 KB");
    EXPECT_TRUE(grid.Rows().back().bTicked);
    EXPECT_FALSE(AddChosenFileRow(state, grid)); // listed already
    state.m_selection.m_strSelectedPath = (dir / "missing").string();
    EXPECT_FALSE(AddChosenFileRow(state, grid));
}

// Paths with every character XML gives a meaning come back as they were, through the file on disk; so do
// line ends and tabs, which an XML reader would otherwise turn into spaces or LF.
TEST(SettingsXml, RoundTripOfEscapedPaths)
{
    const std::string folder = "/home/u/Mail & \"Co\" <old> 'x'\r\n\rz";
    const std::vector<std::string> files = {"/m/a&b.mbox", "/m/\"q\"  />.mbox", "/m/<c>.mbox",
                                            "/m/two\nlines\r\n\tx.mbox"};
    test::TempDir dir;
    ASSERT_TRUE(WriteSettingsFile(dir.Path(), BuildSettingsXml(12, folder, &files)));
    std::ifstream in(SettingsFilePath(dir.Path()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(bytes.find("FileName=\"/m/\"q"), std::string::npos) << "a quote reached the attribute";
    const ResumeSelection list = ReadSettingsXml(bytes);
    EXPECT_EQ(list.nClientCode, 12);
    EXPECT_EQ(list.arrFiles, files);

    const ResumeSelection single = ReadSettingsXml(BuildSettingsXml(18, folder));
    EXPECT_EQ(single.strFolder, folder);
    EXPECT_EQ(single.nClientCode, 18);

    ConversionState state;
    ApplyResumeSelection(state, list);
    EXPECT_EQ(ChosenClientCode(state.m_selection), kClientMozillaMail);
    EXPECT_EQ(state.m_selection.m_bFilesChosen, 1);
    EXPECT_EQ(state.m_selection.m_bUseFileList, 1);
    ASSERT_EQ(state.m_selection.m_arrSelectedFiles.size(), 4u);
    EXPECT_EQ(state.m_selection.m_arrSelectedFiles[0].strPath, "/m/a&b.mbox");
}

// Older files: unescaped paths, codes of three digits, an empty code, FilePath after Files, empty
// FileName entries, no XML at all.
TEST(SettingsXml, ReadsOlderAndOddFiles)
{
    struct Case
    {
        const char* id;
        std::string text;
        std::optional<int> code;
        std::string folder;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"unescaped folder",
         std::string("<Details><EmailClient>1</EmailClient><FilePath>C:\\Mail & Co\\<x></FilePath>"
                     "</Details>") +
             '\0',
         1,
         "C:\\Mail & Co\\<x>",
         {}},
        {"unescaped files",
         "<Details><EmailClient>2</EmailClient><FilePath></FilePath><Files><Filesdetail "
         "xml:space=\"preserve\" "
         "FileName=\"C:\\A&B\\\"q\".mbx\"  /><Filesdetail xml:space=\"preserve\" FileName=\"\"  "
         "/></Files></Details>",
         2,
         "",
         {"C:\\A&B\\\"q\".mbx"}},
        {"three digits",
         "<Details><EmailClient>123</EmailClient><FilePath>/p</FilePath></Details>",
         12,
         "/p",
         {}},
        {"empty code", "<Details><EmailClient></EmailClient><FilePath>/p</FilePath></Details>", 0, "/p", {}},
        {"path after files",
         "<Details><EmailClient>1</EmailClient><Files><Filesdetail "
         "FileName=\"/f\"/></Files><FilePath>/p</FilePath>"
         "</Details>",
         1,
         "/p",
         {}},
        {"no client", "<Details><FilePath>/p</FilePath></Details>", std::nullopt, "/p", {}},
        {"not xml", "garbage", std::nullopt, "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const ResumeSelection s = ReadSettingsXml(c.text);
        EXPECT_EQ(s.nClientCode, c.code);
        EXPECT_EQ(s.strFolder, c.folder);
        EXPECT_EQ(s.arrFiles, c.files);
    }
    EXPECT_FALSE(
        ReadSettingsXml("<Details><EmailClient>1</EmailClient><FilePath></FilePath></Details>").Taken());
}

// The feedback address: facts with spaces turned into "_", states only where the run has them, the
// product name (spaces kept) put in last.
TEST(CloseReport, FillsThePlaceholders)
{
    const std::string tmpl = "https://x.example/Velquin?os=<OS Name>&b=<OS32 or OS64>&v=<Outlook Version>"
                             "&ob=<Outlook32 or Outlook64>&s=<ScanCompleted or ScanAborted>&f=<Good or Bad>"
                             "&v2=<SaveCompleted or SaveAborted>";
    CloseReportFacts facts{"Debian GNU/Linux 12 (bookworm)", "16.0.0.0", "64", ""};
    ConversionState none;
    EXPECT_EQ(BuildCloseReport(tmpl, facts, none),
              "https://x.example/Velquin?os=Debian_GNU/Linux_12_(bookworm)&b=64&v=16.0.0.0&ob=64"
              "&s=<ScanCompleted_or_ScanAborted>&f=<Good_or_Bad>&v2=<SaveCompleted_or_SaveAborted>");
    ConversionState run;
    run.m_outcome.m_strScanState = "ScanCompleted";
    run.m_selection.m_strFileState = "Valid File";
    run.m_outcome.m_strSaveState = "SaveAborted";
    facts.strProductName = "Velquin Pro";
    EXPECT_EQ(BuildCloseReport(tmpl, facts, run),
              "https://x.example/Velquin Pro?os=Debian_GNU/Linux_12_(bookworm)&b=64&v=16.0.0.0&ob=64"
              "&s=ScanCompleted&f=Valid_File&v2=SaveAborted");
    EXPECT_EQ(OsNameFromOsRelease("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12\"\n"),
              "Debian GNU/Linux 12");
    EXPECT_EQ(OsNameFromOsRelease("NAME=Arch\n"), "Arch");
}
