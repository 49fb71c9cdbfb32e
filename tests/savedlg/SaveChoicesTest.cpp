// The rules of the save dialogs without a display: the Save As option table, the filter's whole days,
// senders and Cancel, the destination's dated folder, the Microsoft 365 profile list and the completion
// text.
#include "output/Office365Choice.h"
#include "output/SaveCompletion.h"
#include "output/SaveDestination.h"
#include "output/SaveFilterModel.h"
#include "output/SaveKindChoice.h"
#include "platform/SettingsStore.h"
#include "platform/WebLink.h"
#include "res/StringTable.h"
#include "store/CRdoSession.h"
#include "support/TempDir.h"

#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velquin
{
namespace
{
namespace fs = std::filesystem;
using Option = CSaveKindChoice::Option;

// Every option sets all three values, whatever was chosen before it; "Next" settles the format.
TEST(SaveKindChoice, EveryOptionSetsKindNewOutputAndBrowse)
{
    struct Case
    {
        const char* id;
        std::vector<Option> choices;
        int format; // the list's index at "Next"
        bool accepted;
        int kind, newPst, browseFolder;
    };
    const Case cases[] = {
        {"next at once", {}, -1, true, kOutputPst, 1, 1},
        {"profile then PST browses a folder again",
         {Option::kExistingProfile, Option::kSaveAsPst},
         -1,
         true,
         kOutputPst,
         1,
         1},
        {"existing profile", {Option::kExistingProfile}, -1, true, kOutputPst, 0, 0},
        {"profile then 365",
         {Option::kExistingProfile, Option::kOffice365},
         -1,
         true,
         kOutputOffice365,
         0,
         1},
        {"other formats: MSG", {Option::kOtherFormats}, 1, true, kOutputMsg, 1, 1},
        {"other formats: EML", {Option::kOtherFormats}, 2, true, kOutputEml, 1, 1},
        {"other formats: RTF", {Option::kOtherFormats}, 3, true, kOutputRtf, 1, 1},
        {"other formats: PDF", {Option::kOtherFormats}, 4, true, kOutputPdf, 1, 1},
        {"other formats: HTML", {Option::kOtherFormats}, 5, true, kOutputHtml, 1, 1},
        {"other formats without a format", {Option::kOtherFormats}, 0, false, kOutputNone, 1, 1},
        {"other formats, no selection", {Option::kOtherFormats}, -1, false, kOutputNone, 1, 1},
        {"profile then other formats",
         {Option::kExistingProfile, Option::kOtherFormats},
         2,
         true,
         kOutputEml,
         1,
         1},
    };
    for (const Case& c : cases)
    {
        ConversionState state;
        state.m_output.m_nOutputType = kOutputPdf;
        state.m_output.m_bNewPst = 0;
        state.m_output.m_bBrowseForFolder = 0;
        CSaveKindChoice choice(state);
        for (Option o : c.choices)
            choice.Choose(o);
        EXPECT_EQ(choice.FormatListEnabled(), !c.choices.empty() && c.choices.back() == Option::kOtherFormats)
            << c.id;
        EXPECT_EQ(choice.Next(c.format), c.accepted) << c.id;
        EXPECT_EQ(state.m_output.m_nOutputType, c.kind) << c.id;
        EXPECT_EQ(state.m_output.m_bNewPst, c.newPst) << c.id;
        EXPECT_EQ(state.m_output.m_bBrowseForFolder, c.browseFolder) << c.id;
    }
    EXPECT_EQ(CSaveKindChoice::TextsOf(Option::kSaveAsPst).noteId, 0);
    EXPECT_EQ(CSaveKindChoice::TextsOf(Option::kOffice365).titleId, 278);
}

// Every title, description and note the dialog names is in the string table: a missing one shows as a
// blank description under its option.
TEST(SaveKindChoiceTest, EveryOptionTextExists)
{
    using Option = CSaveKindChoice::Option;
    for (Option o : {Option::kSaveAsPst, Option::kExistingProfile, Option::kOffice365, Option::kOtherFormats})
    {
        const auto texts = CSaveKindChoice::TextsOf(o);
        for (int id : {texts.titleId, texts.descriptionId, texts.noteId})
            if (id != 0)
                EXPECT_FALSE(GetResourceString(id).empty()) << "option " << int(o) << " text " << id;
    }
}

class SaveFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state.m_output.m_nOutputType = kOutputPst;
        state.m_output.m_bNewPst = 1;
    }
    ConversionState state;
};

TEST_F(SaveFilterTest, SenderAddressesFollowTheListedRules)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"a@b.c", true},
        {"john_doe@example.org", true},
        {"x-y.z@mail-host.example", true},
        {"a@b_c.org", false},
        {"a@bc", false},
        {"a@@b.org", false},
        {"a@b.", false},
        {"ab@c.", true},
        {"@b.c", false},
        {"ab.c", false},
        {" a@b.org", false},
        {"jörg@example.org", false},
        {"a@b.c;", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidSenderAddress(c.text), c.valid) << c.text;

    CSaveFilterModel filter(state);
    // Lower case; ";" parts untrimmed, empty parts skipped; a refused part does not stop the others.
    EXPECT_EQ(filter.AddSenders("One@Example.ORG;;two@example.org; three@example.org"),
              std::vector<std::string>{" three@example.org"});
    EXPECT_EQ(filter.AddSenders("one@example.org"), std::vector<std::string>{});
    ASSERT_EQ(filter.m_arrSenders.size(), 3u);
    EXPECT_EQ(filter.m_arrSenders[0].strAddress, "one@example.org");
    filter.m_arrSenders[1].bChecked = false; // a cleared row is not excluded
    ASSERT_EQ(filter.Next(OleDate(), OleDate()), CSaveFilterModel::NextResult::Closed);
    EXPECT_EQ(state.m_filter.m_arrExcludedSenders, std::vector<std::string>{"one@example.org"})
        << "listed twice, kept once";
    EXPECT_EQ(state.m_filter.m_bApplyFilter, 1);
    EXPECT_EQ(state.m_filter.m_bDateFilter, 0);
}

// From is taken from the start of its day, To to the end of its day, whatever time of day the pickers
// hold; From after To is refused without touching the state; reopening shows the days chosen.
TEST_F(SaveFilterTest, DatesAreWholeDaysAndAWrongOrderChangesNothing)
{
    CSaveFilterModel filter(state);
    filter.m_bDateRange = true;
    const OleDate from = OleDate::FromLocal(2024, 3, 4, 15, 30);
    ASSERT_EQ(filter.Next(from, OleDate::FromLocal(2024, 3, 4, 8, 0)), CSaveFilterModel::NextResult::Closed);
    EXPECT_EQ(state.m_filter.m_dtFilterFrom, OleDate::FromLocal(2024, 3, 4));
    EXPECT_NEAR(state.m_filter.m_dtFilterTo.Days(), OleDate::FromLocal(2024, 3, 4, 23, 59, 59).Days(), 1e-9);
    EXPECT_EQ(state.m_filter.m_bDateFilter, 1);
    EXPECT_EQ(state.m_filter.m_bApplyFilter, 1);

    CSaveFilterModel reopened(state);
    EXPECT_TRUE(reopened.m_bDateRange);
    EXPECT_EQ(reopened.m_dtTo, OleDate::FromLocal(2024, 3, 4));
    reopened.AddSenders("x@example.org");
    EXPECT_EQ(reopened.Next(OleDate::FromLocal(2024, 3, 5), OleDate::FromLocal(2024, 3, 4)),
              CSaveFilterModel::NextResult::DateOrderError);
    EXPECT_EQ(state.m_filter.m_dtFilterFrom, OleDate::FromLocal(2024, 3, 4));
    EXPECT_TRUE(state.m_filter.m_arrExcludedSenders.empty());

    // A dialog left with Cancel writes nothing, whatever was changed in it.
    CSaveFilterModel cancelled(state);
    cancelled.m_bDateRange = false;
    cancelled.m_bAutoSplit = !state.m_output.m_bAutoSplitPst;
    cancelled.AddSenders("y@example.org");
    EXPECT_EQ(state.m_filter.m_bDateFilter, 1);
    EXPECT_EQ(state.m_filter.m_bApplyFilter, 1);
}

TEST_F(SaveFilterTest, SplitIsOfferedForANewOrBrowsedPstOnly)
{
    struct Case
    {
        int kind, newPst, saveToProfile;
        bool enabled;
    };
    const Case cases[] = {{kOutputPst, 1, 0, true},        {kOutputPst, 1, 1, true},
                          {kOutputPst, 0, 0, true},        {kOutputPst, 0, 1, false},
                          {kOutputOffice365, 0, 0, false}, {kOutputEml, 1, 0, false},
                          {kOutputPdf, 1, 0, false}};
    for (const Case& c : cases)
    {
        state.m_output.m_nOutputType = c.kind;
        state.m_output.m_bNewPst = c.newPst;
        state.m_output.m_bSaveToProfile = c.saveToProfile;
        state.m_output.m_bAutoSplitPst = 1;
        CSaveFilterModel filter(state);
        EXPECT_EQ(filter.SplitEnabled(), c.enabled) << c.kind << " " << c.newPst << " " << c.saveToProfile;
        filter.m_bAutoSplit = false;
        filter.Next(OleDate(), OleDate());
        EXPECT_EQ(state.m_output.m_bAutoSplitPst, c.enabled ? 0 : 1) << "a disabled option keeps its value";
    }
}

TEST(SaveDestination, SaveMakesTheDatedFolderAndReportsAFolderItCannotMake)
{
    test::TempDir dir;
    ConversionState state;
    state.m_output.m_bNewPst = 1;
    CSaveDestination destination(state);
    EXPECT_FALSE(destination.SaveEnabled());
    destination.Browsed(dir.Path().string());
    ASSERT_TRUE(destination.SaveEnabled());
    std::string failed;
    ASSERT_TRUE(destination.Save(failed));
    EXPECT_EQ(destination.m_nChoiceResult, 1);
    const fs::path folder = state.m_output.m_strOutputFolder;
    EXPECT_EQ(folder.parent_path(), dir.Path());
    EXPECT_EQ(folder.filename().string(), "Converted Data(" + state.m_outcome.m_strSaveTime + ")");
    EXPECT_TRUE(fs::is_directory(folder));

    // A cancelled Browse disables Save again; a folder that cannot be made is reported, not saved into.
    destination.Browsed(std::nullopt);
    EXPECT_FALSE(destination.SaveEnabled());
    const fs::path locked = dir.Path() / "locked";
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    destination.Browsed(locked.string());
    if (::geteuid() != 0)
    {
        EXPECT_FALSE(destination.Save(failed));
        EXPECT_EQ(fs::path(failed).parent_path(), locked);
    }
    destination.Close();
    EXPECT_EQ(destination.m_nChoiceResult, -1);
    EXPECT_TRUE(state.m_output.m_strOutputFolder.empty());

    // Not new output (an existing PST): Save only settles the choice.
    state.m_output.m_bNewPst = 0;
    CSaveDestination existing(state);
    existing.Browsed((dir.Path() / "mine.pst").string());
    ASSERT_TRUE(existing.Save(failed));
    EXPECT_EQ(state.m_output.m_strOutputFolder, (dir.Path() / "mine.pst").string());
}

// A destination whose folders do not exist yet is made with them; one that cannot be made names the
// folder that failed and the system's reason (a file standing in the path, a read-only place), and no
// folder is left half-made.
TEST(SaveDestination, MissingFoldersAreMadeAndAFailureSaysWhichAndWhy)
{
    test::TempDir dir;
    std::ofstream(dir.Path() / "file") << "x";
    struct Case
    {
        fs::path destination;
        bool saved;
        fs::path failedAt;  // the folder the reason names
        std::string reason; // the system's words
    } cases[] = {
        {dir.Path() / "new" / "deeper" / "out", true, {}, {}},
        {dir.Path() / "file" / "out", false, dir.Path() / "file", "Not a directory"},
        {dir.Path() / "file", false, dir.Path() / "file", "Not a directory"},
        // A place no one may write to; its reason varies by system ("Operation not permitted",
        // "Read-only file system"), so only its presence is checked.
        {"/sys/velquin-out", false, "/sys/velquin-out", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destination.string());
        ConversionState state;
        state.m_output.m_bNewPst = 1;
        CSaveDestination destination(state);
        destination.Typed(c.destination.string());
        std::string failed, reason;
        EXPECT_EQ(destination.Save(failed, &reason), c.saved) << reason;
        if (c.saved)
        {
            EXPECT_EQ(fs::path(state.m_output.m_strOutputFolder).parent_path(), c.destination);
            EXPECT_TRUE(fs::is_directory(state.m_output.m_strOutputFolder));
            continue;
        }
        EXPECT_EQ(fs::path(failed).parent_path(), c.destination);
        const std::string at = c.failedAt.string() + ": ";
        EXPECT_TRUE(reason.starts_with(at) && reason.size() > at.size()) << reason;
        if (!c.reason.empty())
            EXPECT_EQ(reason, at + c.reason);
    }
    if (::geteuid() != 0)
    {
        const fs::path locked = dir.Path() / "locked";
        fs::create_directory(locked);
        ::chmod(locked.c_str(), 0500);
        ConversionState state;
        state.m_output.m_bNewPst = 1;
        CSaveDestination destination(state);
        destination.Typed((locked / "a" / "b").string());
        std::string failed, reason;
        EXPECT_FALSE(destination.Save(failed, &reason));
        EXPECT_EQ(reason, (locked / "a").string() + ": Permission denied");
    }
}

// A path typed into the box is taken as a browsed one would be; blanks alone are no path, and Save
// without a path refuses without naming a folder (the dialog says to choose one).
TEST(SaveDestination, ATypedPathIsTakenAndAnEmptyOneRefused)
{
    test::TempDir dir;
    ConversionState state;
    state.m_output.m_bNewPst = 1;
    CSaveDestination destination(state);
    std::string failed;
    EXPECT_FALSE(destination.Save(failed));
    EXPECT_TRUE(failed.empty());
    struct Case
    {
        std::string typed, taken;
    };
    for (const Case& c : {Case{"   ", ""}, Case{"", ""}, Case{" /data/out ", "/data/out"}, Case{"\tx", "x"}})
    {
        destination.Typed(c.typed);
        EXPECT_EQ(destination.SaveEnabled(), !c.taken.empty()) << c.typed;
        EXPECT_EQ(state.m_output.m_strOutputFolder, c.taken) << c.typed;
        EXPECT_EQ(destination.ShownPath(), c.typed);
    }
    destination.Typed("  ");
    EXPECT_FALSE(destination.Save(failed));
    EXPECT_TRUE(failed.empty());
    destination.Typed(dir.Path().string());
    ASSERT_TRUE(destination.Save(failed));
    EXPECT_EQ(fs::path(state.m_output.m_strOutputFolder).parent_path(), dir.Path());
    EXPECT_EQ(destination.m_nChoiceResult, 1);
}

// The destination of the last save is offered, ready for Save, while it is still a folder; the folder
// the user chose (not the dated one below it) is what the next save offers, and it is kept per user.
TEST(SaveDestination, TheLastDestinationIsOfferedAgain)
{
    test::TempDir dir;
    const fs::path gone = dir.Path() / "gone";
    struct Case
    {
        const char* id;
        std::string last;
        int browseForFolder;
        bool offered;
    };
    const Case cases[] = {
        {"a folder that is there", dir.Path().string(), 1, true},
        {"a folder that has gone", gone.string(), 1, false},
        {"none kept", "", 1, false},
        {"a file is asked for", dir.Path().string(), 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        ConversionState state;
        state.m_output.m_bNewPst = 1;
        state.m_output.m_bBrowseForFolder = c.browseForFolder;
        CSaveDestination destination(state, c.last);
        EXPECT_EQ(destination.SaveEnabled(), c.offered);
        EXPECT_EQ(destination.ShownPath(), c.offered ? c.last : "");
        EXPECT_EQ(state.m_output.m_strOutputFolder, c.offered ? c.last : "");
        EXPECT_EQ(destination.ChosenDestination(), "");
        std::string failed;
        EXPECT_EQ(destination.Save(failed), c.offered);
        if (c.offered)
        {
            EXPECT_EQ(destination.ChosenDestination(), c.last);
            EXPECT_EQ(fs::path(state.m_output.m_strOutputFolder).parent_path(), dir.Path());
        }
    }

    // Kept in the user's settings, also where the program's user key does not exist yet.
    SettingsStore::Instance().SetFiles(dir.Path() / "user.ini", dir.Path() / "system.ini");
    EXPECT_EQ(ReadLastDestination(), "");
    ASSERT_TRUE(WriteLastDestination("/data/my mail"));
    EXPECT_EQ(ReadLastDestination(), "/data/my mail");
    SettingsStore::Instance().SetFiles(SettingsStore::DefaultUserFile(), SettingsStore::DefaultSystemFile());
}

TEST(Office365Choice, ProfilesAreListedSortedAndOneMustBeChosen)
{
    ConversionState state;
    state.m_output.m_strM365Profile = "left over";
    std::vector<std::string> names;
    SetRdoProfileLister([&] { return names; });
    COffice365Choice none(state);
    EXPECT_TRUE(state.m_output.m_strM365Profile.empty());
    EXPECT_EQ(none.FillProfileList(), COffice365Choice::Fill::NoProfiles);
    EXPECT_FALSE(none.Save());

    names = {"Work", "archive", "Home"};
    COffice365Choice choice(state);
    ASSERT_EQ(choice.FillProfileList(), COffice365Choice::Fill::Listed);
    EXPECT_EQ(choice.m_arrProfiles, (std::vector<std::string>{"archive", "Home", "Work"}));
    EXPECT_EQ(choice.m_nSelected, 0);
    choice.m_nSelected = 2;
    EXPECT_TRUE(choice.Save());
    EXPECT_EQ(state.m_output.m_strM365Profile, "Work");
    SetRdoProfileLister({});
}

// The completion text counts what was saved and what was not, and never calls a lossy save a success.
TEST(SaveCompletion, CountsSavedAndFailedAndWarnsWhenNothingWasSaved)
{
    struct Case
    {
        const char* id;
        int64_t saved, failed;
        bool endedOnError;
        bool warning;
        std::vector<std::string> contains, absent;
    };
    const Case cases[] = {
        {"all saved", 5, 0, false, false, {"saved successfully", "Items saved: 5"}, {"not saved"}},
        {"some lost",
         3,
         2,
         false,
         true,
         {"Items saved: 3", "Items not saved (listed in the log report): 2"},
         {"successfully"}},
        {"none saved", 0, 0, false, true, {"No item was saved.", "Items saved: 0"}, {"successfully"}},
        {"ended early",
         4,
         0,
         true,
         true,
         {"Items saved: 4", "The save ended early: disk full"},
         {"successfully"}},
    };
    for (const Case& c : cases)
    {
        ConversionState state;
        state.m_output.m_nOutputType = kOutputEml;
        state.m_outcome.m_saveOutcome.nSaved = c.saved;
        state.m_outcome.m_saveOutcome.nFailed = c.failed;
        state.m_outcome.m_saveOutcome.bEndedOnError = c.endedOnError;
        state.m_outcome.m_saveOutcome.strError = c.endedOnError ? "disk full" : "";
        const SaveCompletionText text = DescribeSaveCompletion(state);
        EXPECT_EQ(text.bWarning, c.warning) << c.id;
        EXPECT_EQ(text.strMessage.front(), '\n') << c.id;
        for (const std::string& part : c.contains)
            EXPECT_NE(text.strMessage.find(part), std::string::npos) << c.id << ": " << text.strMessage;
        for (const std::string& part : c.absent)
            EXPECT_EQ(text.strMessage.find(part), std::string::npos) << c.id << ": " << text.strMessage;
    }

    ConversionState state;
    state.m_output.m_strOutputFolder = "/out/Converted Data(x)";
    state.m_output.m_nOutputType = kOutputPdf;
    state.m_output.m_bNewPst = 1;
    EXPECT_EQ(ContainingFolderOf(state), "/out/Converted Data(x)");
    state.m_output.m_nOutputType = kOutputPst;
    state.m_output.m_bNewPst = 0;
    state.m_output.m_strOutputFolder = "/home/me/mail/old.pst";
    EXPECT_EQ(ContainingFolderOf(state), "/home/me/mail") << "the PST's folder, not the PST";
    state.m_output.m_nOutputType = kOutputOffice365;
    EXPECT_EQ(ContainingFolderOf(state), "");
    EXPECT_FALSE(DescribeSaveCompletion(state).bShowLink);
}

TEST(WebLink, OnlyWebAddressesAreOpened)
{
    struct Case
    {
        const char* url;
        bool open;
    };
    const Case cases[] = {{"https://example.org/help", true}, {"HTTP://example.org", true},
                          {"file:///etc/passwd", false},      {"/usr/bin/xterm", false},
                          {"javascript:alert(1)", false},     {"https://", false},
                          {"https:///path", false},           {"https://exa mple.org", false},
                          {"https://example.org/\n", false},  {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsWebLink(c.url), c.open) << c.url;
}

} // namespace
} // namespace velquin
