// The program's one vCard reader: the content lines of vCard 2.1, 3.0 and 4.0 text, turned into cards
// of properties (group, name, parameters, value). It knows no contact fields; each source maps the
// properties it cares for (the address-book cards in ContactCardFromVCard, other sources their own way).
//
// What the reader does for every version, so that no mapping has to:
//  1. Line ends are LF, CR LF, CR CR LF (written by some phones) or a lone CR; a leading byte order
//     mark is skipped; blank lines are ignored, also inside a card.
//  2. A line that begins with a space or a tab continues the line before it (that one blank removed).
//     A quoted-printable value whose line ends with "=" continues on the next line as it stands.
//  3. Property and parameter names are upper-cased; a bare vCard 2.1 parameter ("HOME") is a TYPE,
//     and a bare encoding ("QUOTED-PRINTABLE", "BASE64") is an ENCODING. TYPE values are split at
//     commas, quoted or not; other quoted values are kept whole.
//  4. Values are unfolded, quoted-printable decoded and converted to UTF-8 (from the CHARSET parameter,
//     else kept when they are UTF-8, else read as Windows-1252). Backslash escapes are kept, because
//     structured values (N, ADR, ORG) must be split at ";" before they are unescaped: see
//     UnescapeVCardText and SplitVCardValue.
//  5. Every line it cannot use (no colon, a name of blanks, a value past the line limit), a card without
//     its END line and an END without a card is a VCardIssue with its byte offset. Nothing is dropped
//     without one.
#pragma once

#include "format/FoldedLineReader.h"
#include "records/ItemRepair.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// The limits of one reading. A line or a card past them is skipped with an issue, never read without
// bound.
struct VCardLimits
{
    size_t nMaxLineBytes = size_t(64) << 20; // one unfolded line; a photo in base64 is the longest
    size_t nMaxProperties = 100000;          // properties of one card
    size_t nMaxParameters = 256;             // parameters of one property
    int nMaxNesting = 8;                     // vCard 2.1 AGENT cards inside a card
};

// The codes of the issues a vCard reading meets, from the one table of repair codes: NoColon, EmptyName,
// LineTooLong, TooManyProperties, TooManyParameters, NestingTooDeep (AGENT cards past the limit: their
// lines are skipped), CardNotEnded (a card cut off by the end of the text or by the next BEGIN:VCARD),
// EndWithoutBegin (END:VCARD outside any card) and NotUtf8 (a value neither in its declared charset nor
// UTF-8, read as Windows-1252).
using VCardIssueCode = RepairCode;

// The code's name as the log shows it ("CardNotEnded").
inline const char* VCardIssueName(VCardIssueCode code)
{
    return RepairCodeName(code);
}

// True for the issues that leave content out of what was read (a line past the limit, properties,
// parameters or AGENT cards past theirs); the others only say how something was read.
bool IsVCardLoss(VCardIssueCode code);

struct VCardIssue
{
    VCardIssueCode code;
    size_t nOffset = 0;    // of the line concerned
    std::string strDetail; // what was found
    int64_t nCard = -1;    // the card it concerns, counted from 0 in reading order; -1 between cards
};

struct VCardParameter
{
    std::string strName; // upper case
    std::vector<std::string> arrValues;
};

struct VCardProperty
{
    std::string strGroup; // "item1" of "item1.TEL"; empty when none
    std::string strName;  // upper case
    std::vector<VCardParameter> arrParams;
    std::string strValue; // UTF-8, unfolded and decoded; backslash escapes kept
    size_t nOffset = 0;   // of the line's first byte

    // The first parameter of that name (upper case), or null.
    const VCardParameter* Param(std::string_view name) const;
    // True when a TYPE value equals type, ignoring case ("cell", "CELL").
    bool HasType(std::string_view type) const;
    // The preference: PREF=n, or 1 for a TYPE "pref"; 0 when the property states none. Lower is
    // preferred, as in vCard 4.0.
    int Preference() const;
    // The value as one text, escapes resolved.
    std::string Text() const;
};

struct VCard
{
    size_t nOffset = 0; // of the BEGIN line
    std::vector<VCardProperty> arrProperties;

    // The first property of that name (upper case), or null.
    const VCardProperty* First(std::string_view name) const;
};

// Reads the cards of a text one at a time: Next until it answers false. The text must outlive the
// parser. Issues gather as the cards are read.
class CVCardParser
{
public:
    explicit CVCardParser(std::string_view text, VCardLimits limits = {});

    // The next card into card (its previous content replaced); false when the text holds no more.
    bool Next(VCard& card);

    const std::vector<VCardIssue>& Issues() const { return m_issues; }

private:
    using Line = CFoldedLineReader::Line;
    bool ReadCard(VCard& card);
    bool ReadLine(Line& line);
    bool ParseLine(const Line& line, VCardProperty& property);
    void ContinueQuotedPrintable(std::string& value);
    void Issue(VCardIssueCode code, size_t offset, std::string detail);

    VCardLimits m_limits;
    CFoldedLineReader m_lines;
    std::vector<VCardIssue> m_issues;
    bool m_bPendingBegin = false; // a BEGIN:VCARD already read ended the card before it
    size_t m_nPendingOffset = 0;
    int64_t m_nCards = 0; // cards handed out so far
};

// Every card of the text, with the issues met (when issues is given).
std::vector<VCard> ParseVCards(std::string_view text, std::vector<VCardIssue>* issues = nullptr,
                               VCardLimits limits = {});

// A value with its escapes resolved: "\n" and "\N" become a line feed; "\,", "\;", "\:" and "\\" the
// character; any other backslash stays as it is (a Windows path in a vCard 2.1 value).
std::string UnescapeVCardText(std::string_view value);

// The pieces of a structured or list value, split at every separator that is not escaped, each with its
// escapes resolved. An empty value gives one empty piece.
std::vector<std::string> SplitVCardValue(std::string_view value, char separator);

} // namespace velquin
