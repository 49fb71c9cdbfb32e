// The iCalendar reader: content lines (NAME *(;param) : value, split by the lexer both formats share)
// and the BEGIN/END nesting of components.
#include "calendar/ICalendarParser.h"

#include "format/ContentLineLexer.h"
#include "format/MimeCharset.h"
#include "platform/AsciiText.h"
#include "platform/TextConv.h"

namespace velquin
{

std::string ICalProperty::Param(std::string_view name) const
{
    // Names compare exactly, and ParseICalContentLine stores them upper-case, so callers pass
    // upper-case names. The first match wins; an absent parameter and one without a value both
    // give an empty string.
    for (const ICalParameter& p : arrParams)
        if (p.strName == name)
            return p.strValue;
    return std::string();
}

bool ICalProperty::HasParam(std::string_view name) const
{
    // Tells a parameter given without a value apart from an absent one, which Param cannot.
    for (const ICalParameter& p : arrParams)
        if (p.strName == name)
            return true;
    return false;
}

std::string ICalProperty::Text() const
{
    return UnescapeICalText(strValue);
}

const ICalProperty* ICalComponent::First(std::string_view name) const
{
    // The pointer refers into arrProperties and is invalidated when that vector grows; the name
    // must be upper-case as in Param.
    for (const ICalProperty& p : arrProperties)
        if (p.strName == name)
            return &p;
    return nullptr;
}

bool ParseICalContentLine(std::string_view text, ICalProperty& property, ICalIssueCode* issue,
                          size_t maxParameters)
{
    // issue may be null; codes are then only reflected in the return value.
    auto fail = [&](ICalIssueCode code)
    {
        if (issue)
            *issue = code;
        return false;
    };
    ContentLine lexed;
    const bool colon = LexContentLine(text, lexed, maxParameters);
    if (lexed.name.empty())
        return fail(ICalIssueCode::EmptyName);
    // Name and parameters are filled even when the line then fails for lack of a colon. Unnamed
    // parameters are dropped; one without "=" gets an empty value.
    property.strName = UpperAscii(lexed.name);
    property.arrParams.clear();
    for (const ContentLineParameter& raw : lexed.arrParams)
        if (!raw.name.empty())
            property.arrParams.push_back(
                {UpperAscii(raw.name), raw.bHasValue ? UnquoteParameterValue(raw.value) : std::string()});
    // This path returns true, so a caller sees TooManyParameters only if it preset issue to
    // another code.
    if (lexed.nParameters > maxParameters && issue)
        *issue = ICalIssueCode::TooManyParameters; // the property stays, its extra parameters not
    if (!colon)
        return fail(ICalIssueCode::NoColon);
    property.strValue.assign(lexed.value);
    return true;
}

CICalendarParser::CICalendarParser(std::string_view text, ICalLimits limits)
    : m_limits(limits), m_lines(text, limits.nMaxLineBytes)
{
}

void CICalendarParser::Issue(ICalIssueCode code, size_t offset, std::string detail)
{
    // A component or property the issue names tells it from the others of its code ("NotEnded: VEVENT",
    // "NotEnded: VCALENDAR"): those stay apart, up to a few names of a code, further names counted with
    // the first. A line's text tells nothing apart: such issues count with the first of their code.
    const bool names = code == ICalIssueCode::NotEnded || code == ICalIssueCode::EndWithoutBegin ||
                       code == ICalIssueCode::NestingTooDeep || code == ICalIssueCode::TooManyProperties;
    // Codes that carry line text go through AddRepair unchanged. For the named codes, a second
    // "NotEnded: VEVENT" is counted on the first; once kRepairPlacesKept distinct names of a code
    // are stored, new names count on the first of that code.
    if (!names)
    {
        AddRepair(m_issues, {code, std::move(detail), offset});
        return;
    }
    ICalIssue* first = nullptr;
    size_t kept = 0;
    for (ICalIssue& known : m_issues)
        if (known.code == code)
        {
            if (known.strDetail == detail)
            {
                CountRepairAgain(known, {code, {}, offset});
                return;
            }
            first = first ? first : &known;
            ++kept;
        }
    if (first && kept >= kRepairPlacesKept)
        CountRepairAgain(*first, {code, {}, offset});
    else
        m_issues.push_back({code, std::move(detail), offset});
}

bool CICalendarParser::ReadLine(CFoldedLineReader::Line& line)
{
    // Lines over nMaxLineBytes are reported as LineTooLong through this callback.
    return m_lines.Next(line, [this](size_t offset, std::string detail)
                        { Issue(ICalIssueCode::LineTooLong, offset, std::move(detail)); });
}

// Each call returns one top-level component, built from lines read until its matching END; m_lines
// keeps its place, so the next call continues after it. False only when the text runs out with
// nothing open.
bool CICalendarParser::Next(ICalComponent& component)
{
    // The components open at this moment, outermost first; a component that ends goes into its parent.
    std::vector<ICalComponent> open;
    size_t skipped = 0; // components below the depth limit, whose lines are passed over
    CFoldedLineReader::Line line;
    ICalProperty property;
    std::string decoded;
    while (ReadLine(line))
    {
        std::string_view text = line.text;
        // A line that is not UTF-8 is read as windows-1252; text then points into decoded, which
        // lives past this iteration.
        if (!IsValidUtf8(text))
        {
            Issue(ICalIssueCode::NotUtf8, line.nOffset, std::string(TrimAsciiView(text.substr(0, 20))));
            decoded = DecodeToUtf8(text, "windows-1252");
            text = decoded;
        }
        // Preset to a code other than TooManyParameters, so a successful parse that trimmed
        // parameters can be told from one that did not.
        ICalIssueCode code = ICalIssueCode::NoColon;
        if (!ParseICalContentLine(text, property, &code, m_limits.nMaxParameters))
        {
            std::string detail(text.substr(0, 60));
            // A BEGIN that fails to parse loses a whole component, so it is also recorded in
            // m_lost.
            if ((code == ICalIssueCode::NoColon || code == ICalIssueCode::EmptyName) &&
                UpperAscii(detail).starts_with("BEGIN"))
                m_lost.push_back({code, detail, line.nOffset});
            Issue(code, line.nOffset, std::move(detail));
            continue;
        }
        if (code == ICalIssueCode::TooManyParameters)
            Issue(code, line.nOffset, property.strName);
        const bool begin = property.strName == "BEGIN", end = property.strName == "END";
        const std::string kind = begin || end ? UpperAscii(TrimAsciiView(property.strValue)) : std::string();
        // With nMaxDepth 3, a fourth nested BEGIN sets skipped to 1, a BEGIN inside it to 2, and
        // each END lowers it whatever its name; every line until skipped is 0 again is ignored,
        // and only the first BEGIN is reported.
        if (begin && skipped == 0 && open.size() < m_limits.nMaxDepth)
        {
            open.emplace_back();
            open.back().strName = kind;
            open.back().nOffset = line.nOffset;
            continue;
        }
        if (begin)
        {
            if (skipped++ == 0)
            {
                m_lost.push_back({ICalIssueCode::NestingTooDeep, kind, line.nOffset});
                Issue(ICalIssueCode::NestingTooDeep, line.nOffset, kind);
            }
            continue;
        }
        if (skipped > 0)
        {
            skipped -= end ? 1 : 0;
            continue;
        }
        if (end)
        {
            // The END closes the innermost open component of the same name; with none open, the
            // line is reported and ignored.
            size_t match = open.size();
            while (match > 0 && open[match - 1].strName != kind)
                --match;
            if (match == 0)
            {
                Issue(ICalIssueCode::EndWithoutBegin, line.nOffset, kind);
                continue;
            }
            // Components left open inside the one that ends end with it, their content kept.
            while (open.size() >= match)
            {
                if (open.size() > match)
                    Issue(ICalIssueCode::NotEnded, open.back().nOffset, open.back().strName);
                if (open.size() == 1)
                {
                    component = std::move(open.back());
                    return true;
                }
                ICalComponent done = std::move(open.back());
                open.pop_back();
                open.back().arrChildren.push_back(std::move(done));
            }
            continue;
        }
        if (open.empty())
        {
            Issue(ICalIssueCode::OutsideComponent, line.nOffset, property.strName);
            continue;
        }
        ICalComponent& current = open.back();
        // Properties past nMaxProperties are dropped; the size stops growing at the limit, so only
        // the first dropped one is reported.
        if (current.arrProperties.size() >= m_limits.nMaxProperties)
        {
            if (current.arrProperties.size() == m_limits.nMaxProperties)
                Issue(ICalIssueCode::TooManyProperties, line.nOffset, current.strName);
            continue;
        }
        property.nOffset = line.nOffset;
        current.arrProperties.push_back(std::move(property));
        // The moved-from property is reset so the next line starts from an empty one.
        property = ICalProperty();
    }
    // The text ended with components still open.
    if (open.empty())
        return false;
    // The text ended inside: what was read is kept, each open component ended where the text ends.
    while (open.size() > 1)
    {
        Issue(ICalIssueCode::NotEnded, open.back().nOffset, open.back().strName);
        ICalComponent done = std::move(open.back());
        open.pop_back();
        open.back().arrChildren.push_back(std::move(done));
    }
    Issue(ICalIssueCode::NotEnded, open.front().nOffset, open.front().strName);
    component = std::move(open.front());
    return true;
}

std::vector<ICalComponent> ParseICalendar(std::string_view text, std::vector<ICalIssue>* issues,
                                          ICalLimits limits)
{
    CICalendarParser parser(text, limits);
    std::vector<ICalComponent> components;
    ICalComponent component;
    while (parser.Next(component))
        components.push_back(std::move(component));
    // Issues are taken only after every component is read, since the parser collects them across
    // calls.
    if (issues)
        *issues = parser.Issues();
    return components;
}

std::string UnescapeICalText(std::string_view value)
{
    // TEXT escapes are those of vCard: one rule for both formats.
    return UnescapeContentText(value);
}

std::vector<std::string> SplitICalList(std::string_view value)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= value.size(); ++i)
    {
        // A backslash skips the next character, so "\," never splits; escapes stay in the pieces.
        // A backslash as the last character is not treated as an escape.
        if (i + 1 < value.size() && value[i] == '\\')
        {
            ++i; // an escaped comma never separates
            continue;
        }
        // Reaching i == size flushes the last piece. Empty pieces are dropped after trimming:
        // "a\,b, ,c" gives "a\,b" and "c".
        if (i == value.size() || value[i] == ',')
        {
            const std::string_view piece = TrimAsciiView(value.substr(start, i - start));
            if (!piece.empty())
                pieces.emplace_back(piece);
            start = i + 1;
        }
    }
    return pieces;
}

} // namespace velquin
