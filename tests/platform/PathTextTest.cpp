// The chosen folder's path as every reader takes it: trailing separators go, the root stays the root.
#include "platform/PathText.h"

#include <gtest/gtest.h>

using namespace velquin;

TEST(PathText, StripTrailingSeparatorsKeepsTheRoot)
{
    const struct
    {
        const char* path;
        const char* stripped;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/home/me/Mail", "/home/me/Mail"},
        {"/home/me/Mail///", "/home/me/Mail"},
        {"Mail/", "Mail"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripTrailingSeparators(c.path), c.stripped) << c.path;
}
