// The progress dialog's texts: what each phase shows, the item cuts at 70 and 50 characters on whole
// code points, the step counter and the bar that starts over.
#include "scan/ProgressModel.h"

#include <gtest/gtest.h>

using velquin::ProgressModel;

namespace
{

std::string Repeat(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

TEST(ProgressModel, EachPhaseShowsItsTextsAndCutsTheItemOnWholeCharacters)
{
    struct Case
    {
        const char* name;
        int phase;
        std::string item;
        std::string status, folder, itemLine;
    };
    const std::string a50 = Repeat("a", 50);
    const std::string e50 = Repeat("\xC3\xA9", 50); // é: two bytes each
    const Case cases[] = {
        {"scanning", 1, "x", "Loading all items...", "", ""},
        {"reading", 2, "Re: hello", "Please wait while items are loaded...", "Processing folder:  Inbox",
         "Total items processed:  7"},
        {"reading without an item", 2, "", "Please wait while items are loaded...",
         "Processing folder:  Inbox", "Total items processed:  7"},
        {"saving", 3, "Re: hello", "Please wait while items are saved...", "Processing folder:  Inbox",
         "Saving items:  Re: hello"},
        {"50 characters are shown whole", 3, a50, "Please wait while items are saved...",
         "Processing folder:  Inbox", "Saving items:  " + a50},
        {"51 characters show 50 and dots", 3, a50 + "b", "Please wait while items are saved...",
         "Processing folder:  Inbox", "Saving items:  " + a50 + "..."},
        {"80 characters: cut to 70, then to 50", 3, Repeat("c", 80), "Please wait while items are saved...",
         "Processing folder:  Inbox", "Saving items:  " + Repeat("c", 50) + "..."},
        {"two-byte characters are counted, not bytes", 3, e50, "Please wait while items are saved...",
         "Processing folder:  Inbox", "Saving items:  " + e50},
        {"the cut never splits a character", 3, Repeat("\xC3\xA9", 80),
         "Please wait while items are saved...", "Processing folder:  Inbox",
         "Saving items:  " + e50 + "..."},
        {"unknown phase moves only the bar", 9, "x", "", "", ""},
    };
    for (const auto& c : cases)
    {
        ProgressModel model;
        model.OnProgressUpdate(c.phase, "Inbox", c.item, 7);
        EXPECT_EQ(model.StatusLine(), c.status) << c.name;
        EXPECT_EQ(model.FolderLine(), c.folder) << c.name;
        EXPECT_EQ(model.ItemLine(), c.itemLine) << c.name;
        EXPECT_EQ(model.BarPosition(), 1) << c.name;
    }
}

// The counter counts reading reports only and runs on across folders of one job; the bar wraps. The
// item count shown is the items the view has, not the number of reports: a worker reports at its own pace.
TEST(ProgressModel, StepCounterAndBarWrap)
{
    ProgressModel model;
    model.OnProgressUpdate(1, "", "");
    model.OnProgressUpdate(2, "Inbox", "a", 40);
    model.OnProgressUpdate(3, "Inbox", "a");
    model.OnProgressUpdate(2, "Sent", "b", 300);
    EXPECT_EQ(model.StepCounter(), 2);
    EXPECT_EQ(model.ItemLine(), "Total items processed:  300");
    EXPECT_EQ(model.FolderLine(), "Processing folder:  Sent");

    for (int i = 0; i < ProgressModel::kBarRange - 4; ++i)
        model.OnProgressUpdate(1, "", "");
    EXPECT_EQ(model.BarPosition(), ProgressModel::kBarRange);
    model.OnProgressUpdate(1, "", "");
    EXPECT_EQ(model.BarPosition(), 0);

    model.OnProgressStep();
    EXPECT_EQ(model.StepCounter(), 3);
    EXPECT_EQ(model.ItemLine(), "");
}

TEST(ProgressModel, PreviewFormShowsOnlyTheWaitLine)
{
    ProgressModel model(true);
    EXPECT_TRUE(model.IsPreviewForm());
    EXPECT_EQ(model.ItemLine(), "Please wait while loading item...");
    EXPECT_EQ(model.StatusLine(), "");
}
