// The splitter's geometry, the reading pane's page, attachment icons and the clean-up of the preview
// folder.
#include "frame/FileTypeIcons.h"
#include "frame/PreviewPage.h"
#include "frame/SplitterLayout.h"
#include "frame/TempFolderCleanup.h"
#include "platform/TempFolders.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velquin
{
namespace
{

namespace fs = std::filesystem;

TEST(SplitterLayout, KeepsTheBarInProportionAndRefusesOtherPanes)
{
    SplitterLayout split(0x32); // one above the other, proportional
    split.SetBarPosition(300, 900);
    split.Layout(800, 900);
    EXPECT_EQ(split.PaneRect(0), (SplitRect{0, 0, 800, 300}));
    EXPECT_EQ(split.PaneRect(1), (SplitRect{0, 305, 800, 595}));
    split.Layout(800, 600);
    EXPECT_EQ(split.BarPosition(), 200);
    EXPECT_TRUE(split.HitBar(10, 202));

    // Side by side: a drag past the far edge leaves the second pane no width.
    split.SetStyle(SplitterLayout::kArrangementMask, 0x31);
    split.SetBarPosition(5000, 1000);
    split.Layout(1000, 500);
    EXPECT_EQ(split.PaneRect(1).width, 0);
    EXPECT_EQ(split.BarRect().x, 995);
    split.SetBarPosition(-40, 1000);
    split.Layout(1000, 500);
    EXPECT_EQ(split.PaneRect(0).width, 0);

    // One pane hidden: the other takes everything and no bar shows; the proportion comes back.
    split.SetBarPosition(400, 1000);
    ASSERT_TRUE(split.SetPaneShown(1, false));
    split.Layout(1000, 500);
    EXPECT_EQ(split.PaneRect(0), (SplitRect{0, 0, 1000, 500}));
    EXPECT_FALSE(split.BarShown());
    split.SetPaneShown(1, true);
    split.Layout(500, 500);
    EXPECT_EQ(split.BarPosition(), 200);

    for (int pane : {-1, 2, 3})
        EXPECT_FALSE(split.SetPaneShown(pane, false)) << pane;
    EXPECT_TRUE(split.IsPaneShown(0) && split.IsPaneShown(1));
}

// Hiding and showing by the splitter's rules: the last shown pane hidden hides the splitter, a pane
// shown while the splitter is hidden comes back alone; a maximised pane covers the other without
// changing its flag; the active pane and the pane styles are kept per pane.
TEST(SplitterLayout, HideShowMaximiseAndActivePane)
{
    SplitterLayout split(0x31); // side by side, proportional
    split.SetBarPosition(300, 1000);
    split.Layout(1000, 400);

    ASSERT_TRUE(split.HidePane(1));
    EXPECT_TRUE(split.IsSplitterShown());
    ASSERT_TRUE(split.HidePane(0));
    EXPECT_FALSE(split.IsSplitterShown()) << "no pane left: the splitter hides itself";
    ASSERT_TRUE(split.ShowPane(1));
    EXPECT_TRUE(split.IsSplitterShown());
    EXPECT_FALSE(split.IsPaneShown(0));
    EXPECT_TRUE(split.IsPaneShown(1));

    // Pane hidden, the other shown, the splitter hidden: the pane comes back alone.
    split.SetSplitterShown(false);
    ASSERT_TRUE(split.ShowPane(0));
    EXPECT_TRUE(split.IsPaneShown(0));
    EXPECT_FALSE(split.IsPaneShown(1));
    ASSERT_TRUE(split.ShowPane(1));
    split.Layout(1000, 400);
    EXPECT_EQ(split.PaneRect(0).width, 300);

    ASSERT_TRUE(split.ToggleMaximizePane(1));
    split.Layout(1000, 400);
    EXPECT_EQ(split.PaneRect(1), (SplitRect{0, 0, 1000, 400}));
    EXPECT_FALSE(split.BarShown());
    EXPECT_TRUE(split.IsPaneShown(0)) << "a covered pane keeps its own flag";
    EXPECT_FALSE(split.IsPaneVisible(0));
    ASSERT_TRUE(split.ToggleMaximizePane(1));
    split.Layout(1000, 400);
    EXPECT_EQ(split.PaneRect(0).width, 300) << "both panes take their places back";
    EXPECT_TRUE(split.BarShown());

    EXPECT_EQ(split.ActivePane(), -1);
    EXPECT_TRUE(split.SetActivePane(1));
    EXPECT_EQ(split.ActivePane(), 1);
    EXPECT_TRUE(split.SetPaneStyle(0, 0xFF, 264));
    EXPECT_TRUE(split.SetPaneStyle(0, 0x08, 0));
    EXPECT_EQ(split.PaneStyle(0), 256);
    EXPECT_EQ(split.PaneStyle(1), 0);
    for (int pane : {-1, 2})
    {
        EXPECT_FALSE(split.SetActivePane(pane)) << pane;
        EXPECT_FALSE(split.ToggleMaximizePane(pane)) << pane;
        EXPECT_FALSE(split.HidePane(pane)) << pane;
        EXPECT_FALSE(split.ShowPane(pane)) << pane;
        EXPECT_FALSE(split.SetPaneStyle(pane, 1, 1)) << pane;
    }
    EXPECT_EQ(split.ActivePane(), 1);
}

TEST(PreviewPage, ChoosesTheBodyAndKeepsMailInert)
{
    struct Case
    {
        const char* what;
        const char* html;
        const char* text;
        const char* raw;
        PreviewKind kind;
        std::vector<const char*> contains;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"plain text naming a charset stays text",
         "",
         "<b>charset=koi8-r</b> & more\nline 2",
         "raw",
         PreviewKind::Text,
         {"&lt;b&gt;charset=koi8-r&lt;/b&gt; &amp; more<br>", "charset=utf-8"},
         {"<b>"}},
        {"html loses scripts, objects and event handlers",
         "<p onclick=\"steal()\" class=x>Hi</p><SCRIPT>alert(1)</SCRIPT><iframe src=http://x></iframe>"
         "<img src=\"cid:1\" onerror=go()>",
         "",
         "",
         PreviewKind::Html,
         {"class=x>Hi</p>", "<img src=\"cid:1\""},
         {"alert", "steal", "iframe", "onerror"}},
        {"neither body shows the raw message as text",
         "",
         "",
         "From: a@b\r\n\r\n<script>x</script>",
         PreviewKind::Raw,
         {"From: a@b<br>", "&lt;script&gt;"},
         {"<script>"}},
        {"nothing at all", "", "", "", PreviewKind::Empty, {}, {}},
    };
    for (const auto& c : cases)
    {
        const PreviewPage page = BuildPreviewPage(c.html, c.text, c.raw);
        EXPECT_EQ(page.kind, c.kind) << c.what;
        for (const char* s : c.contains)
            EXPECT_NE(page.html.find(s), std::string::npos) << c.what << ": " << s << "\n" << page.html;
        for (const char* s : c.absent)
            EXPECT_EQ(page.html.find(s), std::string::npos) << c.what << ": " << s << "\n" << page.html;
    }

    EXPECT_EQ(SplitAttachmentNames("a.pdf/b c.doc/"), (std::vector<std::string>{"a.pdf", "b c.doc"}));
    EXPECT_EQ(SplitAttachmentNames("a.pdf"), std::vector<std::string>{"a.pdf"});
    EXPECT_TRUE(SplitAttachmentNames("").empty());
}

TEST(FileTypeIcons, ExactExtensionsAskTheDesktopOnce)
{
    std::vector<std::string> asked;
    FileTypeIcons icons(
        [&](const std::string& ext)
        {
            asked.push_back(ext);
            return ext == "html" ? 4 : ext == "pdf" ? 7 : -1;
        },
        99);
    struct Case
    {
        const char* name;
        int icon;
    };
    const Case cases[] = {
        {"page.htm", 99}, // never the icon of ".html"
        {"page.HTML", 4}, {"report.final.Pdf", 7}, {"README", 99}, {"dir.d/file", 99}, {"x.pdf", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icons.IconForFile(c.name), c.icon) << c.name;
    EXPECT_EQ(icons.FindFileIconIndex(".PDF"), 7);
    EXPECT_EQ(asked, (std::vector<std::string>{"htm", "html", "pdf"}));
}

TEST(TempFolderCleanup, TouchesOnlyOwnFilesInsideThePrivateFolder)
{
    test::TempDir base;
    TempFolders::Instance().SetBase(base.Path());
    const fs::path preview = TempFolders::Instance().WorkFolder(kPreviewFolderName);
    ASSERT_FALSE(preview.empty());
    test::TempDir outside;
    const fs::path victim = outside.Path() / "keep.txt";
    std::ofstream(victim) << "x";
    std::ofstream(preview / "temp1.html") << "x";
    std::ofstream(preview / ".hidden") << "x";
    fs::create_directory(preview / "sub");
    std::ofstream(preview / "sub" / "inner") << "x";
    fs::create_symlink(victim, preview / "link");

    EXPECT_EQ(ClearTempFolder(preview), 3); // two files and the link itself
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(preview / "sub" / "inner"));
    EXPECT_EQ(ClearTempFolder(outside.Path()), 0);
    EXPECT_TRUE(fs::exists(victim));

    // Names from mail: only a plain base name inside our folder is removed.
    std::ofstream(preview / "a.pdf") << "x";
    EXPECT_FALSE(RemoveOwnFile(preview, "../../" + victim.string()));
    EXPECT_FALSE(RemoveOwnFile(preview, ".."));
    EXPECT_FALSE(RemoveOwnFile(outside.Path(), "keep.txt"));
    EXPECT_TRUE(RemoveOwnFile(preview, "a.pdf"));
    EXPECT_TRUE(fs::exists(victim));

    EXPECT_FALSE(DeleteFolderTree(outside.Path()));
    EXPECT_TRUE(DeleteFolderTree(preview));
    EXPECT_FALSE(fs::exists(preview));
    EXPECT_TRUE(fs::exists(victim));
    TempFolders::Instance().RemoveAll();
}

} // namespace
} // namespace velquin
