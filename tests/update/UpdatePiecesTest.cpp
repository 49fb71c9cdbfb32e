// The update pieces that need no network: version comparison over the version file, the os-release
// parser of the About dialog, and what the update wizard shows for every result.
#include "platform/OsRelease.h"
#include "res/StringTable.h"
#include "support/TempDir.h"
#include "update/UpdatePageText.h"
#include "update/UpdateVersion.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velquin
{
namespace
{

// Each version file is compared with the installed version; the newest newer line of each kind is
// offered. Older lines never count, whatever their later numbers (2.0.0.0 installed, 1.9.0.0 offered).
TEST(UpdateVersion, VersionFileAgainstInstalledVersion)
{
    // One row per version file: the installed version it is compared with, and what the check must
    // report.
    struct Case
    {
        const char* id;
        const char* installed;
        const char* file;
        // The cases use 1 for an update only, 2 for an upgrade only, 3 for both and 9 for neither.
        int result;
        const char* update;  // version and file name offered as an update, "" for none
        const char* upgrade; // the same for an upgrade
    };
    const Case cases[] = {
        {"equal", "1.5.0.0", "1.5.0.0 setup.bin\n", 9, "", ""},
        {"newer fourth", "1.5.0.0", "1.5.0.1 a.bin\n", 1, "1.5.0.1 a.bin", ""},
        {"newer third", "1.5.0.9", "1.5.1.0 a.bin\n", 1, "1.5.1.0 a.bin", ""},
        {"newer second", "1.5.9.9", "1.6.0.0 a.bin\n", 1, "1.6.0.0 a.bin", ""},
        {"newer first", "1.5.0.0", "2.0.0.0 b.bin\n", 2, "", "2.0.0.0 b.bin"},
        {"older first, later numbers bigger", "2.0.0.0", "1.9.0.0 old.bin\n1.9.9.9 old2.bin\n", 9, "", ""},
        {"older third, fourth bigger", "1.5.1.0", "1.5.0.9 old.bin\n", 9, "", ""},
        {"both kinds, newest of each, any order", "1.5.0.0",
         "2.1.0.0 u21.bin\r\n1.5.2.0 p152.bin\r\n2.0.0.0 u20.bin\r\n1.5.1.0 p151.bin\r\n", 3,
         "1.5.2.0 p152.bin", "2.1.0.0 u21.bin"},
        {"three numbers ignored", "1.0.0.0", "2.0.1 short.bin\n", 9, "", ""},
        {"five numbers: the fifth is ignored, the file name follows the white space", "1.0.0.0",
         "2.0.1.0.7 five.bin\n", 2, "", "2.0.1.0 five.bin"},
        {"leading zeros do not shift the file name", "1.0.0.0", "01.0002.0.0   zero.bin  \n", 1,
         "1.2.0.0 zero.bin", ""},
        {"tab separator", "1.0.0.0", "1.0.0.1\tt.bin", 1, "1.0.0.1 t.bin", ""},
        {"not a number", "1.0.0.0", "1.x.0.0 a.bin\n1.0.0.-1 b.bin\n", 9, "", ""},
        {"no file name", "1.0.0.0", "1.0.0.1\n1.0.0.2   \n", 9, "", ""},
        {"file names that are paths", "1.0.0.0",
         "1.0.0.1 ../x.bin\n1.0.0.2 /etc/x\n1.0.0.3 a\\b\n1.0.0.4 ..\n", 9, "", ""},
        {"overlong number", "1.0.0.0", "1.0.0.9999999999 a.bin\n", 9, "", ""},
        {"installed with two numbers", "1.5", "1.5.0.1 a.bin\n", 1, "1.5.0.1 a.bin", ""},
        {"empty file", "1.0.0.0", "", 9, "", ""},
    };
    for (const Case& c : cases)
    {
        // The rows have no index, so the id is what names a failing row in the output.
        SCOPED_TRACE(c.id);
        // An installed version of two numbers ("1.5") still parses and compares below 1.5.0.1.
        const std::optional<UpdateVersion> installed = ParseInstalledVersion(c.installed);
        // ASSERT ends the whole test at the first row whose installed version fails to parse, so
        // later rows are not checked.
        ASSERT_TRUE(installed);
        const VersionCheck check = CompareVersionFile(*installed, c.file);
        EXPECT_EQ(check.Result(), c.result);
        const auto text = [](const std::optional<VersionFileLine>& line)
        { return line ? line->version.Text() + " " + line->strFile : std::string(); };
        EXPECT_EQ(text(check.update), c.update);
        EXPECT_EQ(text(check.upgrade), c.upgrade);
    }
}

// Refused: empty text, a letter, an empty number, a trailing word and a leading minus sign. More
// than four numbers are not refused but cut to four.
TEST(UpdateVersion, InstalledVersionThatIsNoVersionIsRefused)
{
    for (const char* text : {"", "abc", "1..0", "1.0.0.0 beta", "-1.0"})
        EXPECT_FALSE(ParseInstalledVersion(text)) << text;
    EXPECT_EQ(ParseInstalledVersion("3.1.0.12.99")->Text(), "3.1.0.12");
}

// The name comes from PRETTY_NAME when it is non-empty, otherwise NAME, otherwise "Linux". The
// version comes from VERSION_ID when present, otherwise VERSION. A line with an unclosed quote, a
// key with a space, or text after a closing quote is dropped as a whole.
TEST(OsRelease, AssignmentsQuotesAndFallbacks)
{
    struct Case
    {
        const char* id;
        const char* text;
        const char* name;
        const char* version;
    };
    const Case cases[] = {
        {"debian",
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
         "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)", "12"},
        {"bare and single quotes, CRLF", "NAME=Fedora\r\nVERSION='39 (Workstation)'\r\n", "Fedora",
         "39 (Workstation)"},
        {"escapes in double quotes", "PRETTY_NAME=\"A \\\"quoted\\\" \\$name\\\\\"\n", "A \"quoted\" $name\\",
         ""},
        {"comments, blanks, bad keys, unclosed quote",
         "# NAME=x\n\n  \nBAD KEY=y\nNAME=\"open\nVERSION_ID=1\n", "Linux", "1"},
        {"later assignment wins, empty pretty name falls back", "NAME=one\nNAME=two\nPRETTY_NAME=\n", "two",
         ""},
        {"text after the closing quote", "NAME=\"x\"y\n", "Linux", ""},
        {"empty", "", "Linux", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Parsing and choosing are separate steps: ParseOsReleaseText yields the assignments, and
        // OsReleaseOf applies the fallbacks to them.
        const OsRelease release = OsReleaseOf(ParseOsReleaseText(c.text));
        EXPECT_EQ(release.strName, c.name);
        EXPECT_EQ(release.strVersion, c.version);
    }
}

// The first path is preferred when it exists; the second is read only when the first is missing.
TEST(OsRelease, FirstFileThatExistsIsRead)
{
    test::TempDir dir;
    std::ofstream(dir.Path() / "lib") << "NAME=FromLib\nVERSION_ID=7\n";
    EXPECT_EQ(ReadOsRelease(dir.Path() / "missing", dir.Path() / "lib").strName, "FromLib");
    std::ofstream(dir.Path() / "etc") << "NAME=FromEtc\n";
    EXPECT_EQ(ReadOsRelease(dir.Path() / "etc", dir.Path() / "lib").strName, "FromEtc");
    // With neither file present, the name still falls back to "Linux".
    EXPECT_EQ(ReadOsRelease(dir.Path() / "missing", dir.Path() / "missing2").strName, "Linux");
}

// Every check result: the page text, and Next only where there is something to download.
TEST(UpdatePageText, EveryCheckResultHasItsTextAndButtons)
{
    // One row per check result, giving the page text and which buttons show.
    struct Case
    {
        CheckResult result;
        const char* text;
        bool next;
        bool whatsNew;
        bool close;
    };
    const std::string offered = "A new update 2.0.0.0 is available. Click Next to proceed further.";
    // NoConnection and NotFetched share this text; only NotFetched makes Cancel read Close.
    const std::string unreachable = "Connection to server could not be established. Please try later.";
    const Case cases[] = {
        {CheckResult::Update, offered.c_str(), true, true, false},
        {CheckResult::Upgrade, offered.c_str(), true, true, false},
        {CheckResult::Both, offered.c_str(), true, true, false},
        {CheckResult::NoConnection, unreachable.c_str(), false, false, false},
        {CheckResult::NotFetched, unreachable.c_str(), false, false, true},
        {CheckResult::NoInstalledVersion,
         "The version of this program is not known, so no update can be looked for.", false, false, false},
        {CheckResult::UpToDate, "This application is updated.", false, false, false},
    };
    for (const Case& c : cases)
    {
        // Case has no id, so the trace shows the result as its number.
        SCOPED_TRACE(static_cast<int>(c.result));
        const ProcessPageView view = ProcessPageFor(c.result, "2.0.0.0");
        EXPECT_EQ(view.strText, c.text);
        EXPECT_EQ(view.bNext, c.next);
        EXPECT_EQ(view.bWhatsNew, c.whatsNew);
        EXPECT_EQ(view.bCancelReadsClose, c.close);
    }
}

// Every download result: only a download verified now opens its folder on Finish; every failure says
// so in a warning box, a refusal says why.
TEST(UpdatePageText, EveryDownloadResultHasItsTextAndButtons)
{
    // One row per download result and refusal: the status line, whether Finish opens the folder,
    // and the warning box text.
    struct Case
    {
        DownloadResult result;
        Refusal refusal;
        const char* status;
        bool openFolder;
        const char* box; // "" for no box
    };
    // Only Done opens the folder. The three connection failures share one box, and each Refused
    // row's box names its refusal. Stopped shows no box at all.
    const Case cases[] = {
        {DownloadResult::Done, Refusal::None, "Updates downloaded successfully.", true, ""},
        {DownloadResult::NoConnection, Refusal::None, "No update was downloaded.", false,
         "\nConnection to server could not be established. Please try later."},
        {DownloadResult::NoRequest, Refusal::None, "No update was downloaded.", false,
         "\nConnection to server could not be established. Please try later."},
        {DownloadResult::Failed, Refusal::None, "No update was downloaded.", false,
         "\nConnection to server could not be established. Please try later."},
        {DownloadResult::Refused, Refusal::HashMismatch, "The download was refused and deleted.", false,
         "\nThe downloaded update was refused and deleted: its content differs from the signed list of "
         "updates."},
        {DownloadResult::Refused, Refusal::SizeMismatch, "The download was refused and deleted.", false,
         "\nThe downloaded update was refused and deleted: its size differs from the signed list of "
         "updates."},
        {DownloadResult::Refused, Refusal::BadList, "The download was refused and deleted.", false,
         "\nThe downloaded update was refused and deleted: the signed list of updates is missing or its "
         "signature does not match."},
        {DownloadResult::Stopped, Refusal::None, "The download was stopped.", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.result));
        const FinalPageView view = FinalPageFor(c.result, c.refusal);
        EXPECT_EQ(view.strStatus, c.status);
        EXPECT_EQ(view.bOpenFolderOnFinish, c.openFolder);
        // value_or("") lets a row expect "" when the view has no box.
        EXPECT_EQ(view.strBoxText.value_or(""), c.box);
        if (view.strBoxText)
        {
            // Every box shown in this table carries icon 3.
            EXPECT_EQ(view.nBoxIcon, 3);
        }
    }
    // This also covers refusals that have no row above (NoKey, NotListed, TooLarge, NotSaved), so
    // each one has some text to show in the box.
    for (Refusal r : {Refusal::NoKey, Refusal::BadList, Refusal::NotListed, Refusal::SizeMismatch,
                      Refusal::HashMismatch, Refusal::TooLarge, Refusal::NotSaved})
        EXPECT_FALSE(RefusalText(r).empty());
}

} // namespace
} // namespace velquin
