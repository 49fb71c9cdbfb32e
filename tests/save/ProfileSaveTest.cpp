// Saves into the store of a named profile, as Microsoft 365 output reaches it: the profile stand-in in the
// settings store resolves the profile, the save logs on, checks that it is a Microsoft 365 profile, and
// writes into its default store; a profile that is not one is refused and nothing is written.
#include "SaveTestFrame.h"
#include "platform/SettingsStore.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "store/OutlookProfiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

class ProfileSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::Instance().SetFiles(dir / "settings.ini", dir / "system.ini");
        InstallOutlookProfiles();
        ASSERT_TRUE(WriteOutlookProfile({"Office", {dir / "office.pst", dir / "archive.pst"}, {}, true}));
        ASSERT_TRUE(WriteOutlookProfile({"Home", {dir / "home.pst"}, {}, false}));
        state.m_selection.m_nChosenClient = kClientThunderbird;
        state.m_output.m_nOutputType = kOutputOffice365;
        root = frame.Add(0, "Root", "");
        state.m_scan.m_hScanRootItem = root;
        WriteFile(dir / "Inbox", MboxMessage("a@example.org", "one") + MboxMessage("b@example.org", "two"));
        frame.Add(root, "Inbox", (dir / "Inbox").string());
        frame.tree.SetCheck(root, CheckState::Checked);
    }
    void TearDown() override
    {
        SetRdoProfileResolver({});
        SetRdoProfileLister({});
        SettingsStore::Instance().SetFiles({}, {});
    }
    bool Run()
    {
        return RunClientSaveJob(state, frame,
                                [](CSavetoAll& saver) { saver.Operations().import = ImportHeadersOnly; });
    }

    TempDir dir;
    ConversionState state;
    RecordingFrame frame;
    StoreRecorder stores;
    ScopedOpener opener{stores.Opener()};
    TreeItem root = 0;
};

TEST_F(ProfileSaveTest, MicrosoftProfileGetsTheMailInItsDefaultStore)
{
    state.m_output.m_strM365Profile = "office"; // a logon finds the profile whatever the case
    EXPECT_TRUE(Run());
    EXPECT_TRUE(frame.boxes.empty());
    EXPECT_EQ(stores.opened, std::vector<std::string>{(dir / "office.pst").string()});
    EXPECT_EQ(Subjects(FindFolder(stores.stores.at("office.pst")->Root(), "Inbox")),
              (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(stores.stores.at("office.pst")->IsLoggedOn()) << "the session's logoff completes the store";
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 2);
    EXPECT_TRUE(state.m_outcome.m_saveOutcome.Complete());
    EXPECT_EQ(state.m_output.m_strTargetPst, (dir / "office.pst").string());
}

TEST_F(ProfileSaveTest, OtherProfilesAreRefusedOrEndTheSaveWithTheirName)
{
    // Not a Microsoft 365 profile: the user is told and the job ends without an end notice; nothing saved.
    state.m_output.m_strM365Profile = "Home";
    EXPECT_FALSE(Run());
    EXPECT_EQ(frame.boxes, std::vector<std::string>{"Invalid Profile"});
    EXPECT_EQ(Subjects(FindFolder(stores.stores.at("home.pst")->Root(), "Inbox")),
              std::vector<std::string>{});
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 0);

    // A profile that is gone, or whose store will not open: the save ends with an error naming it.
    frame.boxes.clear();
    state.m_output.m_strM365Profile = "Gone";
    EXPECT_TRUE(Run());
    EXPECT_TRUE(state.m_outcome.m_saveOutcome.bEndedOnError);
    EXPECT_NE(state.m_outcome.m_saveOutcome.strError.find("\"Gone\""), std::string::npos)
        << state.m_outcome.m_saveOutcome.strError;
    stores.failing = {"office.pst"};
    state.m_output.m_strM365Profile = "Office";
    EXPECT_TRUE(Run());
    EXPECT_FALSE(state.m_outcome.m_saveOutcome.Complete());
    EXPECT_NE(state.m_outcome.m_saveOutcome.strError.find("office.pst"), std::string::npos)
        << state.m_outcome.m_saveOutcome.strError;
}

// The stand-in's own rules: names that would break the settings key are refused, a rewrite with fewer
// stores drops the rest, and the default store is the first one unless named.
TEST_F(ProfileSaveTest, ProfilesKeepTheirStoresInTheSettings)
{
    EXPECT_EQ(ListOutlookProfiles(), (std::vector<std::string>{"Home", "Office"}));
    for (const std::string& bad :
         {std::string(), std::string("a\\b"), std::string("tab\there"), std::string(65, 'x')})
        EXPECT_FALSE(WriteOutlookProfile({bad, {dir / "x.pst"}, {}, false})) << bad;
    ASSERT_TRUE(WriteOutlookProfile({"Office", {dir / "only.pst"}, dir / "other.pst", false}));
    const std::optional<OutlookProfile> office = FindOutlookProfile("OFFICE");
    ASSERT_TRUE(office);
    EXPECT_EQ(office->strName, "Office");
    EXPECT_EQ(office->arrStores, std::vector<fs::path>{dir / "only.pst"});
    EXPECT_EQ(office->DefaultStore(), dir / "other.pst");
    EXPECT_FALSE(office->bOffice365);
    EXPECT_EQ(FindOutlookProfile("Home")->DefaultStore(), dir / "home.pst");
    EXPECT_FALSE(FindOutlookProfile("Nobody"));
    // No password is ever part of a profile.
    std::ifstream in(dir / "settings.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("assword"), std::string::npos);
}

} // namespace
} // namespace velquin::test::save
