// The program's one iCalendar reader (RFC 5545): content lines into properties (name, parameters,
// value) and BEGIN/END blocks into nested components. It knows no calendar fields; the readers of
// events map the properties they care for.
//
// What the reader does, so that no mapping has to:
//  1. Lines are read by CFoldedLineReader: LF, CR LF or a lone CR end them, a leading byte order mark is
//     skipped, blank lines are ignored.
//  2. A line that begins with a space or a tab continues the line before it (that one blank removed).
//     Unfolding works on the bytes, before any decoding, so a fold inside a UTF-8 sequence (allowed:
//     folds count octets) joins the sequence again.
//  3. Property and parameter names are upper-cased; a parameter value in double quotes keeps its ";",
//     ":" and "," and loses the quotes. The value begins after the first ":" outside quotes.
//  4. Values are UTF-8: a value that is not is read as Windows-1252, with an issue. Backslash escapes
//     are kept, because list values (EXDATE, CATEGORIES) must be split at "," first: see
//     UnescapeICalText and ICalProperty::Text.
//  5. Components nest to any depth up to a limit. An END that closes an outer component also ends the
//     ones left open inside it; an END that matches nothing, a component cut off by the end of the text
//     and every line it cannot use is an ICalIssue with its byte offset (counted with the issues of its
//     kind). Nothing is dropped without one.
#pragma once

#include "format/FoldedLineReader.h"
#include "records/ItemRepair.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// The limits of one reading; past them a line, property or component is skipped with an issue.
struct ICalLimits
{
    size_t nMaxLineBytes = size_t(64) << 20; // one unfolded line; an inline attachment in base64 is long
    size_t nMaxProperties = 100000;          // properties of one component
    size_t nMaxParameters = 256;             // parameters of one property
    size_t nMaxDepth = 16;                   // components inside components
};

// The codes of the issues an iCalendar reading meets, from the one table of repair codes: NoColon,
// EmptyName, LineTooLong, TooManyProperties, TooManyParameters, NestingTooDeep (a component deeper than
// nMaxDepth: its lines are skipped), NotEnded (a component ended by the end of the text or by the END of
// an outer one), EndWithoutBegin, OutsideComponent (a property line before any BEGIN) and NotUtf8 (a
// value read as Windows-1252).
using ICalIssueCode = RepairCode;

// The code's name as the log shows it ("NotEnded").
inline const char* ICalIssueName(ICalIssueCode code)
{
    return RepairCodeName(code);
}

// An issue: its code, what was found and the offset of the line concerned. The issues of one kind in one
// file are one record with their count and first places (AddRepair), so that a file of a million bad
// lines costs one; RepairText words it ("NotEnded at byte 120: VEVENT", "NoColon 3000 times, first at
// bytes 122, 151: ...").
using ICalIssue = ItemRepair;

struct ICalParameter
{
    std::string strName;  // upper case
    std::string strValue; // without its quotes
};

struct ICalProperty
{
    std::string strName; // upper case
    std::vector<ICalParameter> arrParams;
    std::string strValue; // UTF-8, unfolded; backslash escapes kept
    size_t nOffset = 0;   // of the line's first byte

    // The value of the first parameter of that name (upper case); empty when absent.
    std::string Param(std::string_view name) const;
    bool HasParam(std::string_view name) const;
    // The value as one text, escapes resolved.
    std::string Text() const;
};

struct ICalComponent
{
    std::string strName; // upper case: "VCALENDAR", "VEVENT", "VALARM"...
    std::vector<ICalProperty> arrProperties;
    std::vector<ICalComponent> arrChildren;
    size_t nOffset = 0; // of the BEGIN line

    // The first property of that name (upper case), or null.
    const ICalProperty* First(std::string_view name) const;
};

// Reads the top-level components of a text one at a time (a file may hold several VCALENDAR objects
// one after the other, or bare VEVENTs): Next until it answers false. The text must outlive the parser.
class CICalendarParser
{
public:
    explicit CICalendarParser(std::string_view text, ICalLimits limits = {});

    // The next top-level component into component (its previous content replaced); false at the end.
    bool Next(ICalComponent& component);

    const std::vector<ICalIssue>& Issues() const { return m_issues; }
    // The issues that lost a component whole, one record each and never counted together (Issues
    // counts them with the others of their kind): a component nested past nMaxDepth (NestingTooDeep,
    // its name), and one whose BEGIN line could not be read (NoColon or EmptyName, the line's text), so
    // that its properties went to the component around it.
    const std::vector<ICalIssue>& LostComponents() const { return m_lost; }

private:
    bool ReadLine(CFoldedLineReader::Line& line);
    void Issue(ICalIssueCode code, size_t offset, std::string detail);

    ICalLimits m_limits;
    CFoldedLineReader m_lines;
    std::vector<ICalIssue> m_issues;
    std::vector<ICalIssue> m_lost;
};

// Splits one unfolded content line into property; false (with the issue's code) when it is no property.
// Used for the iCalendar fragments that calendar databases store line by line.
bool ParseICalContentLine(std::string_view line, ICalProperty& property, ICalIssueCode* issue = nullptr,
                          size_t maxParameters = 256);

// Every top-level component of the text, with the issues met (when issues is given).
std::vector<ICalComponent> ParseICalendar(std::string_view text, std::vector<ICalIssue>* issues = nullptr,
                                          ICalLimits limits = {});

// A TEXT value with its escapes resolved: "\n" and "\N" become a line feed; "\,", "\;", "\:" and "\\"
// the character; any other backslash stays as it is.
std::string UnescapeICalText(std::string_view value);

// The pieces of a list value, split at every "," that is not escaped, escapes kept; an empty value gives
// no piece.
std::vector<std::string> SplitICalList(std::string_view value);

} // namespace velquin
