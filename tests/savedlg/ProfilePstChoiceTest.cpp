// The profile and PST choice without a display: the rows of the profiles' stores, the option chosen at
// start, the ".pst" check, a cancelled Browse, and the password loop over a typed probe; and the probe's
// own answers for files that are not Unicode PSTs.
#include "output/ProfilePstChoice.h"
#include "platform/SettingsStore.h"
#include "store/OutlookProfiles.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace velquin
{
namespace
{
namespace fs = std::filesystem;

struct Box
{
    int caption, text;
    bool operator==(const Box&) const = default;
};

// A probe over a table of passwords: the file opens with its password, needs one when none is given,
// refuses a wrong one; "bad.pst" is invalid.
struct FakeProbe
{
    std::map<std::string, std::string> passwords; // file name -> password ("" for none)
    std::vector<std::string> tried;               // "file:password"
    PstProbe operator()(const fs::path& path, const std::string& password)
    {
        std::string name = path.filename().string();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        tried.push_back(name + ":" + password);
        const auto it = passwords.find(name);
        if (it == passwords.end())
            return {PstProbeResult::Invalid, path.string() + " is not a PST file"};
        if (it->second == password)
            return {PstProbeResult::Opens, {}};
        return {password.empty() ? PstProbeResult::NeedsPassword : PstProbeResult::WrongPassword, {}};
    }
};

class ProfilePstChoiceTest : public ::testing::Test
{
protected:
    bool Save(CProfilePstChoice& choice, std::vector<std::optional<std::string>> answers)
    {
        return choice.Save(
            [this](int caption, int text, MessageIcon, const std::string&) {
                boxes.push_back({caption, text});
            },
            [this, answers]() mutable -> std::optional<std::string>
            {
                ++asked;
                if (answers.empty())
                    return std::nullopt;
                auto a = answers.front();
                answers.erase(answers.begin());
                return a;
            });
    }
    CProfilePstChoice Make(std::vector<ProfileStoreRow> rows)
    {
        return CProfilePstChoice(state, std::move(rows),
                                 [this](const fs::path& p, const std::string& pw) { return probe(p, pw); });
    }

    ConversionState state;
    FakeProbe probe;
    std::vector<Box> boxes;
    int asked = 0;
};

TEST_F(ProfilePstChoiceTest, TheChosenRowOrFileIsTriedWithItsPassword)
{
    probe.passwords = {{"work.pst", ""}, {"archive.pst", "s3cret"}, {"mine.pst", ""}};
    CProfilePstChoice choice = Make({{"Work", "/p/work.pst"}, {"Work", "/p/archive.pst"}});
    EXPECT_EQ(choice.Chosen(), CProfilePstChoice::kSaveToProfile);
    EXPECT_EQ(state.m_output.m_bSaveToProfile, 1);
    EXPECT_EQ(state.m_output.m_bNewPst, 0);

    // The second row of the same profile supplies its own path; wrong password, then the right one.
    choice.m_nSelectedRow = 1;
    ASSERT_TRUE(Save(choice, {"guess", "s3cret"}));
    EXPECT_EQ(probe.tried,
              (std::vector<std::string>{"archive.pst:", "archive.pst:guess", "archive.pst:s3cret"}));
    EXPECT_EQ(boxes, (std::vector<Box>{{298, 294}})) << "one mismatch box, for the wrong password only";
    EXPECT_EQ(state.m_output.m_strOutputFolder, "/p/archive.pst");
    EXPECT_EQ(state.m_output.m_strPstPassword, "s3cret");
    EXPECT_EQ(state.m_output.m_nOutputType, kOutputPst);

    // A browsed file, then the profile option: the profile row's PST is used, not the browsed file.
    choice.ChooseAppendToPst();
    choice.Browsed("/home/me/mine.pst");
    choice.ChooseSaveToProfile();
    probe.tried.clear();
    ASSERT_TRUE(Save(choice, {}));
    EXPECT_EQ(probe.tried, std::vector<std::string>{"work.pst:"});
    EXPECT_TRUE(state.m_output.m_strPstPassword.empty()) << "each Save starts without the last password";
}

TEST_F(ProfilePstChoiceTest, RefusalsShowTheirBoxAndKeepTheDialogOpen)
{
    struct Case
    {
        const char* id;
        std::optional<std::string> browsed; // Append option with this browse outcome
        std::vector<std::optional<std::string>> answers;
        std::vector<Box> boxes;
        int asked;
    };
    probe.passwords = {{"locked.pst", "pw"}};
    const Case cases[] = {
        {"nothing browsed", std::nullopt, {}, {{290, 158}}, 0},
        {"not named .pst", "/home/me/mail.txt", {}, {{291, 158}}, 0},
        {"invalid", "/home/me/bad.pst", {}, {{291, 293}}, 0},
        {"password cancelled", "/home/me/locked.PST", {std::nullopt}, {}, 1},
        {"wrong, then cancelled", "/home/me/locked.pst", {"no", std::nullopt}, {{298, 294}}, 2},
    };
    for (const Case& c : cases)
    {
        boxes.clear();
        asked = 0;
        CProfilePstChoice choice = Make({});
        EXPECT_EQ(choice.Chosen(), CProfilePstChoice::kAppendToPst) << c.id;
        choice.Browsed(c.browsed);
        EXPECT_EQ(choice.SaveEnabled(), c.browsed.has_value()) << c.id;
        EXPECT_FALSE(Save(choice, c.answers)) << c.id;
        EXPECT_EQ(boxes, c.boxes) << c.id;
        EXPECT_EQ(asked, c.asked) << c.id;
        EXPECT_TRUE(state.m_output.m_strPstPassword.empty()) << c.id;
    }

    // A cancelled Browse after a good one leaves no earlier file behind.
    CProfilePstChoice choice = Make({});
    choice.Browsed("/home/me/locked.pst");
    choice.Browsed(std::nullopt);
    EXPECT_TRUE(choice.m_strBrowsedPst.empty());
    EXPECT_FALSE(choice.SaveEnabled());
    // No profile rows: the profile option has nothing to offer.
    EXPECT_FALSE(choice.ChooseSaveToProfile());
    boxes.clear();
    EXPECT_FALSE(Save(choice, {}));
    EXPECT_EQ(boxes, (std::vector<Box>{{291, 289}}));
    EXPECT_FALSE(CProfilePstChoice::AcceptPassword(""));
}

// The probe never creates a file and refuses what is not a Unicode PST before anything opens it.
TEST(PstProbe, RefusesWhatIsNotAUnicodePst)
{
    test::TempDir dir;
    auto write = [&](const char* name, std::string bytes)
    {
        std::ofstream(dir.Path() / name, std::ios::binary) << bytes;
        return dir.Path() / name;
    };
    std::string ansi = "!BDN" + std::string(6, '\0') + std::string("\x0e\x00", 2);
    struct Case
    {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {{dir.Path() / "missing.pst", "is not a file"},
                          {dir.Path(), "is not a file"},
                          {write("text.pst", "hello, this is text"), "is not a PST file"},
                          {write("short.pst", "!BDN"), "is not a PST file"},
                          {write("ansi.pst", ansi), "ANSI"}};
    for (const Case& c : cases)
    {
        const PstProbe r = ProbeChosenPst(c.path, "pw");
        EXPECT_EQ(r.result, PstProbeResult::Invalid) << c.path;
        EXPECT_NE(r.reason.find(c.path.filename().string()), std::string::npos) << r.reason;
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "missing.pst"));
}

TEST(ProfileStores, ListsTheReadablePstStoresOfEveryProfile)
{
    test::TempDir dir;
    SettingsStore::Instance().SetFiles(dir.Path() / "settings.ini", dir.Path() / "system.ini");
    std::ofstream(dir.Path() / "a.pst") << "x";
    std::ofstream(dir.Path() / "b.pst") << "x";
    ASSERT_TRUE(WriteOutlookProfile(
        {"Work", {dir.Path() / "a.pst", dir.Path() / "gone.pst", dir.Path() / "b.pst"}, {}, false}));
    ASSERT_TRUE(WriteOutlookProfile({"Alpha", {dir.Path() / "b.pst"}, {}, false}));
    const std::vector<ProfileStoreRow> rows = ListProfileStores();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].strProfile, "Alpha");
    EXPECT_EQ(rows[1].pstPath, dir.Path() / "a.pst");
    EXPECT_EQ(rows[2].pstPath, dir.Path() / "b.pst") << "a missing store is not listed";
    SettingsStore::Instance().SetFiles({}, {});

    std::string secret = "hunter2";
    const char* data = secret.data();
    WipeSecret(secret);
    EXPECT_TRUE(secret.empty());
    (void)data;
}

} // namespace
} // namespace velquin
