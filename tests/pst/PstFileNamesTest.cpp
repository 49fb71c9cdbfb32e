// The series of names a new PST takes when its name is taken: never a split part's name, and a name of
// the series goes on from its own number.
#include "pst/PstFileNames.h"

#include <gtest/gtest.h>

namespace velquin::test
{
namespace
{

TEST(PstFileNames, AlternativeNamesGoOnFromTheNumberTheNameCarries)
{
    struct Case
    {
        const char* path;
        unsigned n;
        const char* expected;
    };
    const Case cases[] = {
        {"/out/Outlook.pst", 0, "/out/Outlook.pst"},
        {"/out/Outlook.pst", 1, "/out/Outlook (2).pst"},
        {"/out/Outlook.pst", 3, "/out/Outlook (4).pst"},
        {"/out/Outlook (2).pst", 1, "/out/Outlook (3).pst"},
        {"/out/Outlook (12).pst", 2, "/out/Outlook (14).pst"},
        // A split part is no number of the series; nor is what only looks like one.
        {"/out/Outlook1.pst", 1, "/out/Outlook1 (2).pst"},
        {"/out/Outlook (2)1.pst", 1, "/out/Outlook (2)1 (2).pst"},
        {"/out/Outlook (02).pst", 1, "/out/Outlook (02) (2).pst"},
        {"/out/Outlook ().pst", 1, "/out/Outlook () (2).pst"},
        {"/out/Outlook (x).pst", 1, "/out/Outlook (x) (2).pst"},
        {"Outlook.pst", 1, "Outlook (2).pst"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlternativePstName(c.path, c.n).string(), c.expected) << c.path << " " << c.n;
}

} // namespace
} // namespace velquin::test
