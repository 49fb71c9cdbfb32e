// The content-line grammar that iCalendar (RFC 5545 3.1) and vCard (RFC 6350 3.2) share, for both readers:
//
//   contentline = name *(";" param) ":" value
//   param       = param-name ["=" param-value *("," param-value)]
//   param-value = paramtext / DQUOTE *QSAFE-CHAR DQUOTE
//
// The lexer splits one unfolded line (CFoldedLineReader unfolds) into views of its pieces and leaves every
// meaning to the reader of the format: case, groups, bare vCard 2.1 parameters, charsets and escapes.
// One rule for quotes: a double quote opens a quoted run only when another closes it later on the line;
// inside a run ";", ":" and "," are text. A quote that nothing closes is an ordinary character, so one stray
// quote cannot swallow the rest of the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

struct ContentLineParameter
{
    std::string_view name;  // trimmed, case as written
    std::string_view value; // after "=", as written: quotes and commas kept
    bool bHasValue = false; // an "=" was written (vCard 2.1 writes bare "HOME")
};

struct ContentLine
{
    std::string_view name;                       // trimmed, case as written; a vCard group is part of it
    std::vector<ContentLineParameter> arrParams; // the first maxParameters, in line order
    size_t nParameters = 0;                      // how many the line writes, those past the limit too
    std::string_view value;                      // after the first ":" outside quoted runs
};

// Splits text into line; false when no ":" ends the name and parameters (line.name is still set, so the
// reader can say which fault it meets first). At most maxParameters are kept: a line is up to tens of
// megabytes, and a run of ";" must not become millions of entries.
bool LexContentLine(std::string_view text, ContentLine& line, size_t maxParameters);

// The values of a parameter, split at every "," outside quoted runs, as written.
std::vector<std::string_view> SplitParameterValues(std::string_view value);

// One parameter value without the quotes of its quoted runs, and with RFC 6868's circumflex escapes
// resolved inside them (^n a line feed, ^' a double quote, ^^ a circumflex).
std::string UnquoteParameterValue(std::string_view value);

// A TEXT value with its escapes resolved: "\n" and "\N" become a line feed; "\,", "\;", "\:" and "\\"
// the character; any other backslash stays as it is (a Windows path in a vCard 2.1 value).
std::string UnescapeContentText(std::string_view value);

} // namespace velquin
