// The string table's order and look-up.
#include "res/StringTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using namespace velquin;

TEST(StringTable, SortedWithoutRepeatsSoLookupFindsEveryRow)
{
    const auto ids = AllResourceStringIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    for (int id : ids)
        EXPECT_TRUE(HasResourceString(id)) << id;
    EXPECT_EQ(GetResourceString(IDS_NO_FILE_FOUND), "No file found for selected email client.");
    EXPECT_EQ(GetResourceString(IDS_NO_FILE_FOUND_CAPTION), "Invalid Folder");
    EXPECT_TRUE(GetResourceString(-5).empty());
}

// Misspellings once found in the table, each kept out of every text the program shows from it.
TEST(StringTable, NoTextHoldsAKnownMisspelling)
{
    const char* const misspellings[] = {"exisitng", "Advance Filter", "recieve",
                                        "seperat",  "occured",        "sucess"};
    for (int id : AllResourceStringIds())
        for (const char* wrong : misspellings)
            EXPECT_EQ(std::string(GetResourceString(id)).find(wrong), std::string::npos)
                << id << ": " << wrong;
}
