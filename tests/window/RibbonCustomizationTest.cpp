// The ribbon's customisation without a window: the edits of the quick access toolbar and the tabs, the
// settings' command lists read back whatever a hand or an older build left there, and a customisation
// that survives to the next start.
#include "frame/RibbonCustomization.h"
#include "platform/SettingsStore.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velquin
{
namespace
{

namespace fs = std::filesystem;

bool AnyCommand(int)
{
    return true;
}

TEST(RibbonCustomization, CommandListsDropWhatTheyCannotUse)
{
    struct Case
    {
        const char* text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"", {}},
        {"104,106", {104, 106}},
        {" 106 , 104 ", {106, 104}},
        {"104,104,106,104", {104, 106}}, // each once, first place kept
        {"104,,x,-,12a,106,", {104, 106}},
        {"999,104", {104}}, // a command no toolbar may hold
        {"99999999999999999999,106", {106}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCommandList(c.text, [](int id) { return QuickAccessLabel(id) != 0; }), c.expected);
    }
    EXPECT_EQ(FormatCommandList({104, 57664, 32866}), "104,57664,32866");
    EXPECT_EQ(ParseCommandList(FormatCommandList({1, 2, 3}), AnyCommand), (std::vector<int>{1, 2, 3}));
}

TEST(RibbonCustomization, ToolbarAndTabEdits)
{
    RibbonCustomization c;
    EXPECT_TRUE(c.AddQuickAccess(104));
    EXPECT_TRUE(c.AddQuickAccess(114));
    EXPECT_TRUE(c.AddQuickAccess(57664));
    EXPECT_FALSE(c.AddQuickAccess(104)) << "twice";
    EXPECT_FALSE(c.AddQuickAccess(2001)) << "a calendar layout is no toolbar command";
    EXPECT_EQ(c.m_arrQuickAccess, (std::vector<int>{104, 114, 57664}));

    EXPECT_FALSE(c.MoveQuickAccess(0, -1)) << "the first cannot go up";
    EXPECT_FALSE(c.MoveQuickAccess(2, 1)) << "the last cannot go down";
    EXPECT_FALSE(c.MoveQuickAccess(7, 1));
    EXPECT_FALSE(c.MoveQuickAccess(1, 2));
    EXPECT_TRUE(c.MoveQuickAccess(2, -1));
    EXPECT_EQ(c.m_arrQuickAccess, (std::vector<int>{104, 57664, 114}));
    EXPECT_TRUE(c.MoveQuickAccess(0, 1));
    EXPECT_EQ(c.m_arrQuickAccess, (std::vector<int>{57664, 104, 114}));
    EXPECT_FALSE(c.RemoveQuickAccess(3));
    EXPECT_TRUE(c.RemoveQuickAccess(1));
    EXPECT_EQ(c.m_arrQuickAccess, (std::vector<int>{57664, 114}));
    EXPECT_TRUE(c.ToggleQuickAccess(57664));
    EXPECT_TRUE(c.ToggleQuickAccess(106));
    EXPECT_FALSE(c.ToggleQuickAccess(1));
    EXPECT_EQ(c.m_arrQuickAccess, (std::vector<int>{114, 106}));
    c.ResetQuickAccess();
    EXPECT_TRUE(c.m_arrQuickAccess.empty());

    // Home always shows; the others hide and show again, kept in the ribbon's order.
    EXPECT_FALSE(c.SetCategoryShown(109, false));
    EXPECT_TRUE(c.IsCategoryShown(109));
    EXPECT_FALSE(c.SetCategoryShown(4242, false));
    EXPECT_TRUE(c.SetCategoryShown(123, false));
    EXPECT_TRUE(c.SetCategoryShown(110, false));
    EXPECT_TRUE(c.SetCategoryShown(110, false));
    EXPECT_EQ(c.m_arrHiddenCategories, (std::vector<int>{110, 123}));
    EXPECT_FALSE(c.IsCategoryShown(123));
    EXPECT_TRUE(c.SetCategoryShown(123, true));
    EXPECT_EQ(c.m_arrHiddenCategories, (std::vector<int>{110}));
}

// What the user set holds at the next start; nothing kept reads as the ribbon as built, and a value left
// by hand with unknown entries gives only what may be used.
TEST(RibbonCustomization, KeptForTheNextStart)
{
    test::TempDir dir;
    SettingsStore::Instance().SetFiles(dir.Path() / "user.ini", dir.Path() / "system.ini");
    EXPECT_EQ(ReadRibbonCustomization(), RibbonCustomization{});

    RibbonCustomization set;
    set.AddQuickAccess(106);
    set.AddQuickAccess(104);
    set.SetCategoryShown(306, false);
    set.m_bMinimized = true;
    ASSERT_TRUE(WriteRibbonCustomization(set));
    EXPECT_EQ(ReadRibbonCustomization(), set);

    std::ofstream(dir.Path() / "user.ini")
        << "[HKEY_CURRENT_USER\\Software\\BCGP AppWizard-Generated Applications\\Velquin\\Settings]\n"
           "QuickAccessCommands=sz:114,7,114,abc\n"
           "HiddenRibbonCategories=sz:109,123,306\n"
           "RibbonMinimized=sz:1\n";
    SettingsStore::Instance().SetFiles(dir.Path() / "user.ini", dir.Path() / "system.ini");
    const RibbonCustomization read = ReadRibbonCustomization();
    EXPECT_EQ(read.m_arrQuickAccess, std::vector<int>{114});
    EXPECT_EQ(read.m_arrHiddenCategories, (std::vector<int>{306, 123})) << "Home never hides";
    EXPECT_FALSE(read.m_bMinimized) << "a text where a double word belongs";
    SettingsStore::Instance().SetFiles(SettingsStore::DefaultUserFile(), SettingsStore::DefaultSystemFile());
}

} // namespace
} // namespace velquin
