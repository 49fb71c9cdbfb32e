// The vCard content-line reader: the line grammar, line ends and folding, card boundaries, limits, and
// the value helpers.
#include "contacts/VCardParser.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace
{

// A property as one line: group|NAME|PARAM=a,b;PARAM=c|value.
std::string Render(const VCardProperty& p)
{
    std::string params;
    for (const VCardParameter& param : p.arrParams)
    {
        params += (params.empty() ? "" : ";") + param.strName + "=";
        for (size_t i = 0; i < param.arrValues.size(); ++i)
            params += (i ? "," : "") + param.arrValues[i];
    }
    return p.strGroup + "|" + p.strName + "|" + params + "|" + p.strValue;
}

std::string RenderCard(const VCard& card)
{
    std::string out;
    for (const VCardProperty& p : card.arrProperties)
        out += Render(p) + "\n";
    return out;
}

std::string IssueCodes(const std::vector<VCardIssue>& issues)
{
    std::string out;
    for (const VCardIssue& i : issues)
        out += (out.empty() ? "" : ",") + std::string(VCardIssueName(i.code));
    return out;
}

std::string InCard(const std::string& lines)
{
    return "BEGIN:VCARD\r\n" + lines + "END:VCARD\r\n";
}

} // namespace

// One content line each: group, name, parameters (bare 2.1 ones included) and the value as read.
TEST(VCardParser, ReadsContentLines)
{
    struct Case
    {
        const char* id;
        std::string line;
        std::string expected; // Render of the one property; empty when the line is skipped
        std::string issues;
    };
    const Case cases[] = {
        {"plain", "FN:Simon Perreault", "|FN||Simon Perreault", ""},
        {"names in any case", "fn:contact number one", "|FN||contact number one", ""},
        {"group", "item1.TEL;type=CELL:+1 555 0100", "item1|TEL|TYPE=CELL|+1 555 0100", ""},
        {"bare 2.1 type", "email;internet:contact1@invalid", "|EMAIL|TYPE=internet|contact1@invalid", ""},
        {"quoted type list", "TEL;VALUE=URI;TYPE=\"work,cell\";PREF=1:tel:+1",
         "|TEL|VALUE=URI;TYPE=work,cell;PREF=1|tel:+1", ""},
        {"repeated TYPE", "TEL;TYPE=work;TYPE=voice:1", "|TEL|TYPE=work,voice|1", ""},
        {"comma type list", "ADR;TYPE=WORK,POSTAL,PARCEL:;;One Way", "|ADR|TYPE=WORK,POSTAL,PARCEL|;;One Way",
         ""},
        {"quoted value with ; and :", "X-A;X-P=\"a;b:c\":v", "|X-A|X-P=a;b:c|v", ""},
        {"colons in the value", "URL:http://example.org:80/a", "|URL||http://example.org:80/a", ""},
        {"escapes kept", "NOTE:a\\nb\\, c", "|NOTE||a\\nb\\, c", ""},
        {"space before the value", "VERSION: 4.0", "|VERSION|| 4.0", ""},
        {"quoted-printable, bare", "note;quoted-printable:here=E2=80=A6",
         "|NOTE|ENCODING=quoted-printable|here\xE2\x80\xA6", ""},
        {"quoted-printable with charset", "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Jos=E9",
         "|FN|CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE|Jos\xC3\xA9", ""},
        {"charset", "FN;CHARSET=ISO-8859-1:Jos\xE9", "|FN|CHARSET=ISO-8859-1|Jos\xC3\xA9", ""},
        {"8-bit without charset", "FN:Jos\xE9", "|FN||Jos\xC3\xA9", "NotUtf8"},
        {"circumflex escapes in a quoted parameter", "X-A;LABEL=\"a^nb^'c^^\":v", "|X-A|LABEL=a\nb\"c^|v",
         ""},
        {"no colon", "no colon here", "", "NoColon"},
        {"empty name", ":value", "", "EmptyName"},
        {"parameters without a name", ";TYPE=x:value", "", "EmptyName"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::vector<VCardIssue> issues;
        const auto cards = ParseVCards(InCard(c.line + "\r\n"), &issues);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(RenderCard(cards[0]), c.expected.empty() ? "" : c.expected + "\n");
        EXPECT_EQ(IssueCodes(issues), c.issues);
    }
}

// Every line end a writer uses, folding with a blank or a tab, and a byte order mark give the same card.
TEST(VCardParser, LineEndsAndFoldingGiveTheSameCard)
{
    const std::string expected =
        "|VERSION||3.0\n|FN||Anna Lee\n|NOTE||first line and more\n|EMAIL|TYPE=HOME|a@b\n";
    const char* forms[] = {
        "BEGIN:VCARD\nVERSION:3.0\nFN:Anna Lee\nNOTE:first line\n  and "
        "more\nEMAIL;TYPE=HOME:a@b\nEND:VCARD\n",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Lee\r\nNOTE:first line\r\n\t and "
        "more\r\nEMAIL;TYPE=HOME:a@b\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Anna Lee\r\r\nNOTE:first line\r\r\n  and "
        "more\r\r\nEMAIL;TYPE=HOME:a@b\r\r\nEND:VCARD\r\r\n",
        "BEGIN:VCARD\rVERSION:3.0\rFN:Anna Lee\rNOTE:first line\r  and more\rEMAIL;TYPE=HOME:a@b\rEND:VCARD",
        "\xEF\xBB\xBF"
        "BEGIN:VCARD\nVERSION:3.0\nFN:Anna \n Lee\nNOTE:first line\n  and more\nEMAIL;TY\n "
        "PE=HOME:a@b\nEND:VCARD\n",
    };
    for (const char* text : forms)
    {
        SCOPED_TRACE(text);
        std::vector<VCardIssue> issues;
        const auto cards = ParseVCards(text, &issues);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(RenderCard(cards[0]), expected);
        EXPECT_TRUE(issues.empty()) << IssueCodes(issues);
    }
}

// A quoted-printable value continues on the next line after a soft line break ("=" at the end).
TEST(VCardParser, QuotedPrintableSoftBreaksJoinLines)
{
    const auto cards =
        ParseVCards("BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:line one=0D=0A=\r\nline =\r\ntwo\r\n"
                    "FN:x\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1u);
    ASSERT_EQ(cards[0].arrProperties.size(), 2u);
    EXPECT_EQ(cards[0].arrProperties[0].strValue, "line one\r\nline two");
    EXPECT_EQ(cards[0].arrProperties[1].strValue, "x");
}

// Where cards begin and end: blank lines, a card cut off, an END without a card, an AGENT's card inside
// a card, and text that holds no card.
TEST(VCardParser, FindsCardBoundaries)
{
    struct Case
    {
        const char* id;
        std::string text;
        std::vector<size_t> properties; // per card
        std::string issues;
    };
    const Case cases[] = {
        {"two cards, blank lines around and inside",
         "\r\nBEGIN:VCARD\r\nFN:a\r\n\r\nN:b\r\nEND:VCARD\r\n\r\nbegin:vcard\r\nFN:c\r\nend:vcard\r\n",
         {2, 1},
         ""},
        {"cut off at the end", "BEGIN:VCARD\r\nFN:a\r\nEMAIL:x", {2}, "CardNotEnded"},
        {"END lost before the next card",
         "BEGIN:VCARD\r\nFN:a\r\nBEGIN:VCARD\r\nFN:b\r\nEND:VCARD\r\n",
         {1, 1},
         "CardNotEnded"},
        {"END without a card", "END:VCARD\r\nBEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\n", {1}, "EndWithoutBegin"},
        {"AGENT card inside",
         "BEGIN:VCARD\r\nFN:a\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:agent\r\nEND:VCARD\r\nTEL:1\r\nEND:VCARD\r\n",
         {3},
         ""},
        {"a calendar, no card",
         "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         {},
         ""},
        {"empty text", "", {}, ""},
        {"markers with blanks", " BEGIN : VCARD \r\nFN:a\r\nEND:vCard\r\n", {1}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::vector<VCardIssue> issues;
        const auto cards = ParseVCards(c.text, &issues);
        std::vector<size_t> counts;
        for (const VCard& card : cards)
            counts.push_back(card.arrProperties.size());
        EXPECT_EQ(counts, c.properties);
        EXPECT_EQ(IssueCodes(issues), c.issues);
    }
}

// Cut at every length, the text gives no more cards than the whole, never fails, and every card it
// completes is the same as in the whole text.
TEST(VCardParser, EveryPrefixReadsWhatItHolds)
{
    const std::string text =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:One;Contact\r\nNOTE;QUOTED-PRINTABLE:a=\r\nb=C3=A9\r\n"
        "TEL;HOME:1\r\n  23\r\nEND:VCARD\r\nBEGIN:VCARD\nFN:Two\nEND:VCARD\n";
    const auto whole = ParseVCards(text);
    ASSERT_EQ(whole.size(), 2u);
    const size_t firstEnd = text.find("END:VCARD\r\n") + 11;
    for (size_t n = 0; n <= text.size(); ++n)
    {
        SCOPED_TRACE(n);
        const auto cards = ParseVCards(std::string_view(text).substr(0, n));
        ASSERT_LE(cards.size(), 2u);
        if (n >= firstEnd)
        {
            EXPECT_EQ(RenderCard(cards.at(0)), RenderCard(whole[0]));
        }
    }
}

// Lines past the line limit and properties past the card limit are skipped with an issue; the card
// keeps the rest.
TEST(VCardParser, LimitsSkipWithAnIssue)
{
    VCardLimits limits;
    limits.nMaxLineBytes = 32;
    limits.nMaxProperties = 3;
    std::vector<VCardIssue> issues;
    const auto cards = ParseVCards(InCard("PHOTO;ENCODING=b:" + std::string(20, 'A') + "\r\n " +
                                          std::string(20, 'B') + "\r\nFN:a\r\nN:b\r\nTEL:1\r\nEMAIL:e\r\n"),
                                   &issues, limits);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(RenderCard(cards[0]), "|FN||a\n|N||b\n|TEL||1\n");
    EXPECT_EQ(IssueCodes(issues), "LineTooLong,TooManyProperties");
}

TEST(VCardParser, PropertyQueries)
{
    const auto cards =
        ParseVCards(InCard("TEL;TYPE=WORK;TYPE=pref:1\r\nTEL;PREF=2;TYPE=cell:2\r\nTEL;PREF:3\r\nTEL:4\r\n"));
    ASSERT_EQ(cards.size(), 1u);
    const auto& p = cards[0].arrProperties;
    EXPECT_TRUE(p[0].HasType("work"));
    EXPECT_FALSE(p[0].HasType("cell"));
    EXPECT_EQ(p[0].Preference(), 1);
    EXPECT_EQ(p[1].Preference(), 2);
    EXPECT_EQ(p[2].Preference(), 1);
    EXPECT_EQ(p[3].Preference(), 0);
    EXPECT_EQ(cards[0].First("TEL"), &p[0]);
    EXPECT_EQ(cards[0].First("FN"), nullptr);
}

TEST(VCardParser, UnescapesAndSplitsValues)
{
    struct Case
    {
        const char* value;
        char separator;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"Perreault;Simon;;;ing. jr,M.Sc.", ';', {"Perreault", "Simon", "", "", "ing. jr,M.Sc."}},
        {"Smith\\, Jones;Ann", ';', {"Smith, Jones", "Ann"}},
        {"a\\;b;c", ';', {"a;b", "c"}},
        {"line\\nnext\\Nlast", ';', {"line\nnext\nlast"}},
        {"C:\\path\\to", ';', {"C:\\path\\to"}},
        {"back\\\\slash;x", ';', {"back\\slash", "x"}},
        {"", ';', {""}},
        {"trailing\\", ';', {"trailing\\"}},
        {"a,b\\,c", ',', {"a", "b,c"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SplitVCardValue(c.value, c.separator), c.pieces);
    }
    EXPECT_EQ(UnescapeVCardText("a\\,b\\;c\\:d\\\\e\\nf\\x"), "a,b;c:d\\e\nf\\x");
}
