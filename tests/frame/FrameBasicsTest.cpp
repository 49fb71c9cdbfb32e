// Sizes for the user, the records' defaults and the state's initial values.
#include "frame/FormatFileSize.h"
#include "frame/WindowText.h"
#include "records/MailRecords.h"
#include "state/ConversionState.h"

#include <gtest/gtest.h>

using namespace velquin;

TEST(FormatFileSize, PicksTheBiggestWholeUnit)
{
    struct Case
    {
        int64_t bytes;
        const char* text;
    };
    // Every text has two decimals, and a unit is taken once the value reaches 1024 of the one
    // below. 1048575 bytes is 1023.999 KB, which prints rounded as 1024.00 KB yet stays below the
    // MB step; -2048 keeps its sign as -2.00 KB.
    const Case cases[] = {
        {0, "0.00 bytes"},          {1023, "1023.00 bytes"}, {1024, "1.00 KB"},
        {1536, "1.50 KB"},          {1048575, "1024.00 KB"}, {1048576, "1.00 MB"},
        {1073741823, "1024.00 MB"}, {1073741824, "1.00 GB"}, {5368709120LL, "5.00 GB"},
        {-2048, "-2.00 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
}

TEST(Records, DefaultsAndCopies)
{
    // A default item's date is valid and sits at day 0 rather than being marked invalid.
    const MailItemDetail item;
    EXPECT_EQ(item.nHasAttachment, 0);
    EXPECT_EQ(item.nStartOffset, 0);
    EXPECT_EQ(item.nAttachmentCount, 0);
    EXPECT_EQ(item.nLength, 0);
    EXPECT_TRUE(item.dtDate.IsValid());
    EXPECT_EQ(item.dtDate.Days(), 0.0);
    EXPECT_TRUE(item.strSubject.empty() && item.strLabel.empty() && item.strSourceFile.empty());

    stParentChildRelationShip node;
    EXPECT_EQ(node.nEmpty, 0);
    EXPECT_EQ(node.hItem, 0);
    node.strName = "Inbox";
    stParentChildRelationShip copy = node;
    copy.strName = "Sent";
    EXPECT_EQ(node.strName, "Inbox"); // copies are independent

    const FileScanDetail extent;
    EXPECT_EQ(extent.nLength, 0);
    EXPECT_EQ(extent.nStart, 0);
}

TEST(ConversionState, StartsWithNothingChosen)
{
    // -1 in the selection and outcome fields means nothing has been chosen yet; the output options
    // start switched on.
    ConversionState state;
    EXPECT_EQ(state.m_selection.m_nEmailClient, -1);
    EXPECT_EQ(state.m_outcome.m_nMsgBoxButton, -1);
    EXPECT_EQ(state.m_selection.m_nValidMailbox, -1);
    EXPECT_EQ(state.m_outcome.m_bHasItemsToSave, 0);
    EXPECT_FALSE(state.m_job.m_bStopProcess);
    EXPECT_EQ(state.m_output.m_bAutoSplitPst, 1);
    EXPECT_EQ(state.m_output.m_bBrowseForFolder, 1);
    EXPECT_EQ(state.m_output.m_bRdoAvailable, 1);
    EXPECT_EQ(state.m_output.m_nOutputType, kOutputNone);

    // SanitizeFileName turns the slash into an underscore and also stores the result as the item
    // file name, which the next line checks.
    EXPECT_EQ(state.SanitizeFileName("a/b"), "a_b");
    EXPECT_EQ(state.m_output.m_strItemFileName, "a_b");
}

// A title shows no line break (the toolkit draws it as a box); the search's report has a blank after
// its full stop.
TEST(WindowText, TitlesAndTheSearchReport)
{
    struct TitleCase
    {
        const char* text;
        const char* title;
    };
    // Only line breaks at the start are dropped. One inside the text, as in A, line break, B,
    // stays, and a text that is nothing but a break becomes empty.
    for (const TitleCase& c :
         {TitleCase{"\nSelect MBOX File", "Select MBOX File"}, TitleCase{"\r\n\nSave", "Save"},
          TitleCase{"Exit", "Exit"}, TitleCase{"\n", ""}, TitleCase{"A\nB", "A\nB"}})
        EXPECT_EQ(TitleText(c.text), c.title) << c.text;

    struct FindCase
    {
        int found, listed;
        const char* text;
    };
    // The report counts the files listed, not the files found: 7 found with 2 listed says 2, and 3
    // found with none listed says No files found.
    for (const FindCase& c : {FindCase{5, 5, "\nFind process complete. 5 files found."},
                              FindCase{7, 2, "\nFind process complete. 2 files found."},
                              FindCase{0, 0, "\nFind process complete. No files found."},
                              FindCase{3, 0, "\nFind process complete. No files found."}})
        EXPECT_EQ(FindCompleteText(c.found, c.listed), c.text) << c.found << " " << c.listed;
}

// Chosen files show as their names, with just enough of their folders to tell apart siblings whose
// names are equal; folder names that are not paths stay as they are.
TEST(WindowText, PathLabelsAreShortAndDistinct)
{
    struct Case
    {
        std::vector<std::string> texts, labels;
    };
    // Labels keep just enough leading folders to tell equal names apart: /m/a/Inbox and /m/b/Inbox
    // become a/Inbox and b/Inbox, while Sent needs no folder. Identical paths keep the bare name,
    // and texts without a leading slash stay as written.
    const Case cases[] = {
        {{"/home/u/.thunderbird/p/Mail/Local Folders/Inbox",
          "/home/u/.thunderbird/p/ImapMail/imap.org/Inbox"},
         {"Local Folders/Inbox", "imap.org/Inbox"}},
        {{"/m/a/Inbox", "/m/b/Inbox", "/m/b/Sent"}, {"a/Inbox", "b/Inbox", "Sent"}},
        {{"/x/one/Inbox", "/y/one/Inbox"}, {"x/one/Inbox", "y/one/Inbox"}},
        {{"Inbox", "Sent"}, {"Inbox", "Sent"}},
        {{"/m/Inbox", "/m/Inbox"}, {"Inbox", "Inbox"}},
        {{"Inbox", "/m/Inbox"}, {"Inbox", "m/Inbox"}},
        {{"work/2024", "../x", "/m/x"}, {"work/2024", "../x", "x"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DistinctPathLabels(c.texts), c.labels) << (c.texts.empty() ? "" : c.texts[0]);
}
