// The content-line lexer both the vCard and the iCalendar reader stand on: where the name, each
// parameter and the value begin and end, whatever quotes, colons and commas the line holds.
#include "format/ContentLineLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velquin;

namespace
{

// "name|p1=v1;p2|value", or "name|...|(no colon)"; a parameter without "=" is its name alone.
std::string Render(const ContentLine& line, bool colon)
{
    std::string out = std::string(line.name) + "|";
    for (size_t i = 0; i < line.arrParams.size(); ++i)
    {
        const ContentLineParameter& p = line.arrParams[i];
        out += (i ? ";" : "") + std::string(p.name) + (p.bHasValue ? "=" + std::string(p.value) : "");
    }
    return out + "|" + (colon ? std::string(line.value) : "(no colon)");
}

} // namespace

TEST(ContentLineLexer, SplitsNameParametersAndValue)
{
    struct Case
    {
        const char* id;
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "SUMMARY:Lunch", "SUMMARY||Lunch"},
        {"colons in the value", "URL:http://example.org:80/a", "URL||http://example.org:80/a"},
        {"blanks around names", " DTSTART ; TZID = Europe/Berlin :20240105T093000",
         "DTSTART|TZID= Europe/Berlin |20240105T093000"},
        {"a group stays in the name", "item1.TEL;TYPE=CELL:+1", "item1.TEL|TYPE=CELL|+1"},
        {"bare parameter", "EMAIL;INTERNET;PREF:a@b", "EMAIL|INTERNET;PREF|a@b"},
        {"quoted ; : and , are text", "X-A;P=\"a;b:c,d\":v", "X-A|P=\"a;b:c,d\"|v"},
        {"quoted list", "X-A;MEMBER=\"a:b\",\"c;d\":v", "X-A|MEMBER=\"a:b\",\"c;d\"|v"},
        {"a quote nothing closes is a character", "X-A;P=\"x:v", "X-A|P=\"x|v"},
        {"an empty parameter", "TEL;;TYPE=x:1", "TEL|;TYPE=x|1"},
        {"empty name", ";TYPE=x:value", "|TYPE=x|value"},
        {"no colon", "no colon here", "no colon here||(no colon)"},
        {"no colon after parameters", "X;P=\"a:b\"", "X|P=\"a:b\"|(no colon)"},
        {"empty value", "DESCRIPTION:", "DESCRIPTION||"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        ContentLine line;
        const bool colon = LexContentLine(c.line, line, 16);
        EXPECT_EQ(Render(line, colon), c.expected);
    }
}

// A run of ";" keeps the first parameters and counts the rest, so a hostile line cannot grow the list.
TEST(ContentLineLexer, KeepsAtMostTheLimitOfParameters)
{
    ContentLine line;
    ASSERT_TRUE(LexContentLine("X;A=1;B=2;C=3;D=4:v", line, 2));
    ASSERT_EQ(line.arrParams.size(), 2u);
    EXPECT_EQ(line.arrParams[1].name, "B");
    EXPECT_EQ(line.nParameters, 4u);
    EXPECT_EQ(line.value, "v");
}

TEST(ContentLineLexer, ParameterValuesSplitAndUnquote)
{
    struct Case
    {
        const char* value;
        std::vector<std::string> pieces; // split at "," outside quotes, each unquoted
    };
    const Case cases[] = {
        {"a,b", {"a", "b"}},
        {"\"work,cell\",home", {"work,cell", "home"}},
        {"\"a^nb^'c^^\"", {"a\nb\"c^"}}, // RFC 6868 inside quotes
        {"a^nb", {"a^nb"}},              // and nowhere else
        {"\"x", {"\"x"}},
        {"", {""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        std::vector<std::string> pieces;
        for (std::string_view piece : SplitParameterValues(c.value))
            pieces.push_back(UnquoteParameterValue(piece));
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST(ContentLineLexer, TextEscapes)
{
    EXPECT_EQ(UnescapeContentText("a\\nb\\N\\,\\;\\:\\\\"), "a\nb\n,;:\\");
    EXPECT_EQ(UnescapeContentText("C:\\Temp\\x"), "C:\\Temp\\x"); // other backslashes stay
    EXPECT_EQ(UnescapeContentText("end\\"), "end\\");
}
