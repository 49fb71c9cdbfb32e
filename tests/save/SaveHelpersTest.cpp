// The saving engine's small helpers: extensions, names, dates, tree paths, the dated output folder and
// the collectors of Apple Mail folders.
#include "SaveTestFrame.h"
#include "engine/CollectTreePathNames.h"
#include "output/CSavetoAll.h"
#include "output/ConvertedDataFolder.h"
#include "scan/MailSources.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// The cases check three helpers: the text after the last dot (empty when there is none, and a
// leading dot still counts), file-name sanitizing, and cutting a path back to its ".MBOX" folder.
TEST(SaveHelpersTest, TextAfterLastDotAndNames)
{
    const std::pair<const char*, const char*> dots[] = {{"abook.sqlite", "sqlite"},
                                                        {"impab.mab", "mab"},
                                                        {"Inbox", ""},
                                                        {".hidden", "hidden"},
                                                        {"", ""},
                                                        {"a.b.c", "c"}};
    for (const auto& [text, expected] : dots)
        EXPECT_EQ(GetTextAfterLastDot(text), expected) << text;

    // In these cases a colon, a tab and the name ".." each become an underscore, a comma is kept,
    // and an empty name stays empty.
    const std::pair<const char*, const char*> names[] = {
        {"a,b:c", "a,b_c"}, {"", ""}, {"..", "_"}, {"x\ty", "x_y"}};
    for (const auto& [text, expected] : names)
        EXPECT_EQ(CSavetoAll::SanitizeFileName(text), expected) << text;

    // A path below a component ending in ".MBOX" is cut back to that component, so
    // "/t/Mail.MBOX/Work/2023" gives "/t/Mail.MBOX"; a path without one comes back unchanged.
    const std::pair<const char*, const char*> mbox[] = {{"/t/Mail.MBOX/Work/2023", "/t/Mail.MBOX"},
                                                        {"/t/plain", "/t/plain"}};
    for (const auto& [text, expected] : mbox)
        EXPECT_EQ(CSavetoAll::GetMboxFilePath(text), expected) << text;
}

// Task dates are kept in UTC and written in local time, with the zone's summer time of that date.
TEST(SaveHelpersTest, UtcDateToLocalDateFollowsSummerTime)
{
    // The old TZ is copied first because the pointer from getenv may not stay valid after setenv.
    // At the end it is restored or unset, and tzset runs again so later tests see their own zone.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // Berlin is UTC+2 in July and UTC+1 in January, so 10:00 UTC becomes 12:00 and then 11:00
    // local time.
    EXPECT_EQ(UtcDateToLocalDate(OleDate::FromLocal(2024, 7, 1, 10)), OleDate::FromLocal(2024, 7, 1, 12));
    EXPECT_EQ(UtcDateToLocalDate(OleDate::FromLocal(2024, 1, 1, 10)), OleDate::FromLocal(2024, 1, 1, 11));
    // An invalid date stays invalid rather than being shifted.
    EXPECT_FALSE(UtcDateToLocalDate(OleDate::Invalid()).IsValid());
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(SaveHelpersTest, TreePathNamesStopBelowTheScanRoot)
{
    RecordingFrame frame;
    ConversionState state;
    const TreeItem root = state.m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
    const TreeItem inbox = frame.Add(root, "Inbox", "");
    const TreeItem sub = frame.Add(inbox, "Sub", "");
    // Starting at the scan root itself collects nothing.
    CollectTreePathNames(state, frame.tree, root);
    EXPECT_TRUE(state.m_output.m_arrPathParts.empty());
    // From "Sub" the walk climbs its parents and stops before the scan root, so the names come
    // deepest first: "Sub", then "Inbox".
    CollectTreePathNames(state, frame.tree, sub);
    EXPECT_EQ(state.m_output.m_arrPathParts, (std::vector<std::string>{"Sub", "Inbox"}));
}

// The dated folder uses the 24-hour clock, so saves twelve hours apart do not share a folder.
TEST(SaveHelpersTest, ConvertedDataFolderUsesThe24HourClock)
{
    std::tm afternoon{};
    // tm_year counts from 1900 and tm_mon from 0, so these fields give 3 March 2026 at 14:05:09,
    // written as "03-Mar-2026 14.05.09".
    afternoon.tm_year = 2026 - 1900;
    afternoon.tm_mon = 2;
    afternoon.tm_mday = 3;
    afternoon.tm_hour = 14;
    afternoon.tm_min = 5;
    afternoon.tm_sec = 9;
    std::tm morning = afternoon;
    morning.tm_hour = 2;
    EXPECT_EQ(ConvertedDataFolderPath("/out", afternoon),
              fs::path("/out/Converted Data(03-Mar-2026 14.05.09)"));
    // The two times differ only in the hour, 02 against 14, so the two paths must differ.
    EXPECT_NE(ConvertedDataFolderPath("/out", afternoon), ConvertedDataFolderPath("/out", morning));

    TempDir dir;
    std::string timeText;
    // The folder takes the current time, so its name is checked against the time text handed back
    // rather than a fixed value.
    const fs::path made = MakeConvertedDataFolder(dir.Path(), timeText);
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(made.filename().string(), "Converted Data(" + timeText + ")");
}

// An Apple Mail ".mbox" folder is read from its data file (the file without an extension); a file
// without separators is one message; a folder without a data file gives nothing.
TEST(SaveHelpersTest, AppleMailboxFolderIsReadFromItsDataFile)
{
    TempDir dir;
    ConversionState state;
    RecordingFrame frame;
    state.m_selection.m_bAppleMailAsMbox = true;
    CSavetoAll saver(state, frame, frame.tree, SaveOperations());
    const std::unique_ptr<IMailSource> source = MakeMailSource(SourceKey::MacLiveMail, state, frame);
    saver.SetSource(source.get());
    const auto collect = [&](const fs::path& path)
    { saver.CollectMailExtents({.strName = path.filename().string(), .strPath = path.string()}, "Inbox"); };
    // Info.plist and table.toc have extensions, so neither counts as the data file; "mbox" has
    // none and does.
    WriteFile(dir / "Inbox.mbox" / "Info.plist", "<plist/>");
    WriteFile(dir / "Inbox.mbox" / "mbox",
              MboxMessage("a@example.org", "one") + MboxMessage("b@example.org", "two"));
    WriteFile(dir / "Only.mbox" / "table.toc", "x");
    WriteFile(dir / "single", std::string(900, 'x'));

    collect(dir / "Inbox.mbox");
    ASSERT_EQ(saver.Extents().size(), 2u);
    EXPECT_EQ(saver.Extents()[1].strSourceFile, (dir / "Inbox.mbox" / "mbox").string());
    EXPECT_EQ(saver.Extents()[0].nStart, 0);
    // The two extents lie back to back: the second starts where the first one's length ends.
    EXPECT_EQ(saver.Extents()[1].nStart, saver.Extents()[0].nLength);

    // Each collect replaces the earlier extents. The 900 bytes hold no separator, so the whole
    // file is one extent of 900 bytes.
    collect(dir / "single");
    ASSERT_EQ(saver.Extents().size(), 1u);
    EXPECT_EQ(saver.Extents()[0].nLength, 900);

    // Only.mbox holds just table.toc, so it gives no extents at all.
    collect(dir / "Only.mbox");
    EXPECT_TRUE(saver.Extents().empty());
}

} // namespace
} // namespace velquin::test::save
