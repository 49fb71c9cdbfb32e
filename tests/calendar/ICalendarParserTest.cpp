// The iCalendar content-line reader: unfolding on bytes, parameters with quotes, unescaping, the
// nesting of components and the issues it reports, at every line end and every prefix of a calendar.
#include "calendar/ICalendarParser.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace
{

// "NAME|P1=v1|P2=v2|value" of the first property of the first component.
std::string FirstProperty(const std::string& text)
{
    const std::vector<ICalComponent> components = ParseICalendar(text);
    if (components.empty() || components[0].arrProperties.empty())
        return "(none)";
    const ICalProperty& p = components[0].arrProperties[0];
    std::string out = p.strName;
    for (const ICalParameter& param : p.arrParams)
        out += "|" + param.strName + "=" + param.strValue;
    return out + "|" + p.strValue;
}

// The component tree as "VCALENDAR(VEVENT(VALARM),VTODO)".
std::string Outline(const ICalComponent& c)
{
    std::string out = c.strName;
    if (c.arrChildren.empty())
        return out;
    out += "(";
    for (size_t i = 0; i < c.arrChildren.size(); ++i)
        out += (i ? "," : "") + Outline(c.arrChildren[i]);
    return out + ")";
}

std::string Outlines(const std::string& text, std::string* issues = nullptr)
{
    std::vector<ICalIssue> found;
    std::string out;
    for (const ICalComponent& c : ParseICalendar(text, &found))
        out += (out.empty() ? "" : " ") + Outline(c);
    if (issues)
        for (const ICalIssue& issue : found)
            *issues +=
                (issues->empty() ? "" : " ") + std::string(ICalIssueName(issue.code)) + ":" + issue.strDetail;
    return out;
}

} // namespace

// Content lines: folds on a space or a tab (also between the name and its parameters, and inside a UTF-8
// sequence), quoted parameter values with ";" ":" "," and RFC 6868 escapes, names upper-cased.
TEST(ICalendarParserTest, ContentLinesAreUnfoldedAndSplit)
{
    const struct
    {
        const char* id;
        std::string text;
        std::string expected;
    } cases[] = {
        {"space fold", "BEGIN:VEVENT\r\nDESCRIPTION:one\r\n  two\r\nEND:VEVENT\r\n", "DESCRIPTION|one two"},
        {"tab fold", "BEGIN:VEVENT\nDESCRIPTION:one\n\ttwo\nEND:VEVENT\n", "DESCRIPTION|onetwo"},
        {"fold inside UTF-8", "BEGIN:VEVENT\r\nSUMMARY:\xC3\r\n \xA9t\xC3\xA9\r\nEND:VEVENT\r\n",
         "SUMMARY|\xC3\xA9t\xC3\xA9"},
        {"fold before parameters",
         "BEGIN:VEVENT\nDTSTART\n ;TZID=US-Eastern\n :19970805T090000\nEND:VEVENT\n",
         "DTSTART|TZID=US-Eastern|19970805T090000"},
        {"quoted parameter",
         "BEGIN:VEVENT\r\nATTENDEE;CN=\"Berg; Anna: Dr.\";ROLE=CHAIR:mailto:a@b.c\r\nEND:VEVENT",
         "ATTENDEE|CN=Berg; Anna: Dr.|ROLE=CHAIR|mailto:a@b.c"},
        {"quoted list", "BEGIN:VEVENT\nX-A;MEMBER=\"a:b\",\"c;d\":v\nEND:VEVENT\n", "X-A|MEMBER=a:b,c;d|v"},
        {"caret escapes", "BEGIN:VEVENT\nX-A;P=\"x^'y^^z^n\":v\nEND:VEVENT\n", "X-A|P=x\"y^z\n|v"},
        {"lower-case names", "begin:vevent\nsummary;language=de:Tag\nend:vevent\n",
         "SUMMARY|LANGUAGE=de|Tag"},
        {"value holds colons", "BEGIN:VEVENT\nURL:https://x.example/a:b\nEND:VEVENT\n",
         "URL|https://x.example/a:b"},
        {"lone CR line ends", "BEGIN:VEVENT\rSUMMARY:cr\rEND:VEVENT\r", "SUMMARY|cr"},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "BEGIN:VEVENT\nSUMMARY:bom\nEND:VEVENT\n",
         "SUMMARY|bom"},
        {"unclosed quote is a character", "BEGIN:VEVENT\nX-A;P=\"x:v\nEND:VEVENT\n", "X-A|P=\"x|v"},
        {"Latin-1 read as Windows-1252", "BEGIN:VEVENT\nSUMMARY:caf\xE9\nEND:VEVENT\n",
         "SUMMARY|caf\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstProperty(c.text), c.expected) << c.id;
}

// Text values keep their escapes until asked; lists split only at unescaped commas.
TEST(ICalendarParserTest, TextIsUnescapedAndListsSplit)
{
    EXPECT_EQ(UnescapeICalText("a\\,b\\;c\\nd\\Ne\\\\f\\:g"), "a,b;c\nd\ne\\f:g");
    EXPECT_EQ(UnescapeICalText("C:\\Temp"), "C:\\Temp");
    const std::vector<std::string> expected{"a\\,b", "c", "d\\"};
    EXPECT_EQ(SplitICalList("a\\,b, c,,d\\"), expected);
    EXPECT_TRUE(SplitICalList("").empty());
}

// Components nest; several calendars follow one another; broken nesting is repaired as far as the text
// allows and each repair is an issue.
TEST(ICalendarParserTest, ComponentsNestAndBrokenNestingIsReported)
{
    const struct
    {
        const char* id;
        std::string text;
        std::string outline;
        std::string issues;
    } cases[] = {
        {"nested",
         "BEGIN:VCALENDAR\nBEGIN:VEVENT\nBEGIN:VALARM\nEND:VALARM\nEND:VEVENT\nBEGIN:VTODO\nEND:VTODO\n"
         "END:VCALENDAR\n",
         "VCALENDAR(VEVENT(VALARM),VTODO)", ""},
        {"two calendars",
         "BEGIN:VCALENDAR\nEND:VCALENDAR\nBEGIN:VCALENDAR\nBEGIN:VEVENT\nEND:VEVENT\nEND:VCALENDAR\n",
         "VCALENDAR VCALENDAR(VEVENT)", ""},
        {"bare events", "BEGIN:VEVENT\nEND:VEVENT\n\nBEGIN:VEVENT\nEND:VEVENT\n", "VEVENT VEVENT", ""},
        {"alarm ended by its event",
         "BEGIN:VEVENT\nBEGIN:VALARM\nACTION:DISPLAY\nEND:VEVENT\nBEGIN:VEVENT\nEND:VEVENT\n",
         "VEVENT(VALARM) VEVENT", "NotEnded:VALARM"},
        {"end without begin", "BEGIN:VTIMEZONE\nEND:DAYLIGHT\nBEGIN:DAYLIGHT\nEND:DAYLIGHT\nEND:VTIMEZONE\n",
         "VTIMEZONE(DAYLIGHT)", "EndWithoutBegin:DAYLIGHT"},
        {"text ends inside", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:cut", "VCALENDAR(VEVENT)",
         "NotEnded:VEVENT NotEnded:VCALENDAR"},
        {"lines outside and without colon", "SUMMARY:stray\nBEGIN:VEVENT\nNOCOLON\n;X=1:v\nEND:VEVENT\n",
         "VEVENT", "OutsideComponent:SUMMARY NoColon:NOCOLON EmptyName:;X=1:v"},
    };
    for (const auto& c : cases)
    {
        std::string issues;
        EXPECT_EQ(Outlines(c.text, &issues), c.outline) << c.id;
        EXPECT_EQ(issues, c.issues) << c.id;
    }
}

// Past the depth limit components are skipped with their lines; past the property limit properties are.
TEST(ICalendarParserTest, LimitsSkipWithAnIssue)
{
    ICalLimits limits;
    limits.nMaxDepth = 2;
    limits.nMaxProperties = 2;
    limits.nMaxLineBytes = 20;
    std::vector<ICalIssue> issues;
    const std::string text =
        "BEGIN:A\nBEGIN:B\nBEGIN:C\nX:1\nEND:C\nP:1\nP:2\nP:3\nQ:" + std::string(30, 'x') +
        "\nEND:B\nEND:A\n";
    const std::vector<ICalComponent> components = ParseICalendar(text, &issues, limits);
    ASSERT_EQ(components.size(), 1u);
    EXPECT_EQ(Outline(components[0]), "A(B)");
    EXPECT_EQ(components[0].arrChildren[0].arrProperties.size(), 2u);
    std::string names;
    for (const ICalIssue& issue : issues)
        names += std::string(ICalIssueName(issue.code)) + " ";
    EXPECT_EQ(names, "NestingTooDeep TooManyProperties LineTooLong ");
}

// Every prefix of a calendar, with LF and with CR LF, reads without fault: components in order, every
// offset inside the text.
TEST(ICalendarParserTest, EveryPrefixReads)
{
    for (const char* eol : {"\n", "\r\n"})
    {
        std::string text;
        for (const char* line :
             {"BEGIN:VCALENDAR", "BEGIN:VEVENT", "SUMMARY;LANGUAGE=\"de\":T\\,x", "DESCRIPTION:a", " b",
              "BEGIN:VALARM", "TRIGGER:-PT5M", "END:VALARM", "END:VEVENT", "END:VCALENDAR"})
            text += std::string(line) + eol;
        for (size_t n = 0; n <= text.size(); ++n)
        {
            const std::string prefix = text.substr(0, n);
            std::vector<ICalIssue> issues;
            for (const ICalComponent& c : ParseICalendar(prefix, &issues))
                ASSERT_LT(c.nOffset, n);
            for (const ICalIssue& issue : issues)
                ASSERT_LE(issue.nOffset, n);
        }
    }
}
