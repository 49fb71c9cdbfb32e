// The vCard reader: cards of content lines ([group.]NAME *(;param) : value, split by the lexer both
// formats share), vCard's own parameter forms, and the decoding of values into UTF-8.
#include "contacts/VCardParser.h"

#include "format/ContentLineLexer.h"
#include "format/MimeCharset.h"
#include "platform/AsciiText.h"
#include "platform/TextConv.h"

#include <algorithm>

namespace velquin
{
namespace
{

// True for "BEGIN:VCARD" (which is "BEGIN") or "END:VCARD", in any case and with blanks around.
bool IsCardMarker(std::string_view line, std::string_view keyword)
{
    line = TrimAsciiView(line);
    if (line.size() < keyword.size() || !EqualsAsciiNoCase(line.substr(0, keyword.size()), keyword))
        return false;
    line = TrimAsciiView(line.substr(keyword.size()));
    if (line.empty() || line.front() != ':')
        return false;
    return EqualsAsciiNoCase(TrimAsciiView(line.substr(1)), "VCARD");
}

bool IsBareEncoding(std::string_view upper)
{
    return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "8BIT" || upper == "7BIT" ||
           upper == "B";
}

// "=XX" becomes the byte; a "=" not followed by two hex digits stays; a "=" at the very end is the soft
// line break of the last line.
std::string DecodeQuotedPrintable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '=')
        {
            out += text[i];
            continue;
        }
        if (i + 1 == text.size())
            break;
        const int hi = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
        {
            out += '=';
            continue;
        }
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

} // namespace

const VCardParameter* VCardProperty::Param(std::string_view name) const
{
    for (const VCardParameter& p : arrParams)
        if (p.strName == name)
            return &p;
    return nullptr;
}

bool VCardProperty::HasType(std::string_view type) const
{
    for (const VCardParameter& p : arrParams)
        if (p.strName == "TYPE")
            for (const std::string& v : p.arrValues)
                if (EqualsAsciiNoCase(v, type))
                    return true;
    return false;
}

int VCardProperty::Preference() const
{
    if (const VCardParameter* pref = Param("PREF"))
    {
        int value = 0;
        for (char c : pref->arrValues.empty() ? std::string() : pref->arrValues.front())
        {
            if (c < '0' || c > '9')
                break;
            value = value * 10 + (c - '0');
            if (value > 100)
                break;
        }
        // A bare vCard 2.1 PREF has no number: it is the preferred one.
        return value > 0 ? value : 1;
    }
    return HasType("pref") ? 1 : 0;
}

std::string VCardProperty::Text() const
{
    return UnescapeVCardText(strValue);
}

const VCardProperty* VCard::First(std::string_view name) const
{
    for (const VCardProperty& p : arrProperties)
        if (p.strName == name)
            return &p;
    return nullptr;
}

bool IsVCardLoss(VCardIssueCode code)
{
    return code == VCardIssueCode::LineTooLong || code == VCardIssueCode::TooManyProperties ||
           code == VCardIssueCode::TooManyParameters || code == VCardIssueCode::NestingTooDeep;
}

CVCardParser::CVCardParser(std::string_view text, VCardLimits limits)
    : m_limits(limits), m_lines(text, limits.nMaxLineBytes)
{
}

void CVCardParser::Issue(VCardIssueCode code, size_t offset, std::string detail)
{
    m_issues.push_back({code, offset, std::move(detail)});
}

bool CVCardParser::ReadLine(Line& line)
{
    return m_lines.Next(line, [this](size_t offset, std::string detail)
                        { Issue(VCardIssueCode::LineTooLong, offset, std::move(detail)); });
}

void CVCardParser::ContinueQuotedPrintable(std::string& value)
{
    while (!value.empty() && value.back() == '=' && !m_lines.AtEnd())
    {
        value.pop_back();
        const std::string_view next = m_lines.NextPhysical();
        if (value.size() + next.size() > m_limits.nMaxLineBytes)
            return;
        value.append(next);
    }
}

bool CVCardParser::ParseLine(const Line& line, VCardProperty& property)
{
    const std::string_view text = line.text;
    ContentLine lexed;
    if (!LexContentLine(text, lexed, m_limits.nMaxParameters))
    {
        Issue(VCardIssueCode::NoColon, line.nOffset, std::string(text.substr(0, 60)));
        return false;
    }
    std::string_view name = lexed.name;
    property.strGroup.clear();
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
    {
        property.strGroup.assign(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    if (name.empty())
    {
        Issue(VCardIssueCode::EmptyName, line.nOffset, std::string(text.substr(0, 60)));
        return false;
    }
    property.strName = UpperAscii(name);
    property.nOffset = line.nOffset;
    property.arrParams.clear();
    if (lexed.nParameters > m_limits.nMaxParameters)
        Issue(VCardIssueCode::TooManyParameters, line.nOffset,
              property.strName + " has " + std::to_string(lexed.nParameters) + " parameters");
    for (const ContentLineParameter& raw : lexed.arrParams)
    {
        if (raw.name.empty() && !raw.bHasValue)
            continue;
        VCardParameter param;
        std::string_view values;
        if (!raw.bHasValue)
        {
            // vCard 2.1 writes bare types ("HOME") and bare encodings ("QUOTED-PRINTABLE").
            param.strName = IsBareEncoding(UpperAscii(raw.name)) ? "ENCODING" : "TYPE";
            values = raw.name;
        }
        else
        {
            param.strName = UpperAscii(raw.name);
            values = raw.value;
        }
        for (std::string_view piece : SplitParameterValues(values))
        {
            std::string value = UnquoteParameterValue(TrimAsciiView(piece));
            // A quoted TYPE list ("work,cell") is a list all the same.
            if (param.strName == "TYPE" && value.find(',') != std::string::npos)
            {
                for (std::string_view part : SplitParameterValues(value))
                    if (!TrimAsciiView(part).empty())
                        param.arrValues.emplace_back(TrimAsciiView(part));
            }
            else
                param.arrValues.push_back(std::move(value));
        }
        // Several TYPE parameters are one list.
        auto same = std::find_if(property.arrParams.begin(), property.arrParams.end(),
                                 [&](const VCardParameter& p) { return p.strName == "TYPE"; });
        if (param.strName == "TYPE" && same != property.arrParams.end())
            same->arrValues.insert(same->arrValues.end(), param.arrValues.begin(), param.arrValues.end());
        else
            property.arrParams.push_back(std::move(param));
    }

    std::string value(lexed.value);
    const VCardParameter* encoding = property.Param("ENCODING");
    if (encoding && !encoding->arrValues.empty() &&
        EqualsAsciiNoCase(encoding->arrValues.front(), "QUOTED-PRINTABLE"))
    {
        ContinueQuotedPrintable(value);
        value = DecodeQuotedPrintable(value);
    }
    const VCardParameter* charset = property.Param("CHARSET");
    if (charset && !charset->arrValues.empty())
        value = DecodeToUtf8(value, charset->arrValues.front());
    else if (!IsValidUtf8(value))
    {
        Issue(VCardIssueCode::NotUtf8, line.nOffset, property.strName);
        value = DecodeToUtf8(value, "windows-1252");
    }
    property.strValue = std::move(value);
    return true;
}

bool CVCardParser::Next(VCard& card)
{
    const size_t firstIssue = m_issues.size();
    if (!ReadCard(card))
        return false;
    // The issues met from the card's BEGIN line on are the card's own; those before it lie between cards.
    for (size_t i = firstIssue; i < m_issues.size(); ++i)
        if (m_issues[i].nOffset >= card.nOffset)
            m_issues[i].nCard = m_nCards;
    ++m_nCards;
    return true;
}

bool CVCardParser::ReadCard(VCard& card)
{
    card.arrProperties.clear();
    bool inCard = false;
    if (m_bPendingBegin)
    {
        inCard = true;
        card.nOffset = m_nPendingOffset;
        m_bPendingBegin = false;
    }
    int depth = 0; // of AGENT cards inside this one
    bool tooMany = false;
    Line line;
    while (ReadLine(line))
    {
        if (!inCard)
        {
            if (IsCardMarker(line.text, "BEGIN"))
            {
                inCard = true;
                card.nOffset = line.nOffset;
            }
            else if (IsCardMarker(line.text, "END"))
                Issue(VCardIssueCode::EndWithoutBegin, line.nOffset, std::string(line.text));
            continue;
        }
        if (IsCardMarker(line.text, "BEGIN"))
        {
            // Only an AGENT property without a value of its own is followed by a card inside this one;
            // any other BEGIN means this card lost its END.
            const bool agent =
                depth > 0 || (!card.arrProperties.empty() && card.arrProperties.back().strName == "AGENT" &&
                              TrimAsciiView(card.arrProperties.back().strValue).empty());
            if (!agent)
            {
                Issue(VCardIssueCode::CardNotEnded, card.nOffset, "the next card begins before its END");
                m_bPendingBegin = true;
                m_nPendingOffset = line.nOffset;
                return true;
            }
            if (++depth == m_limits.nMaxNesting + 1)
                Issue(VCardIssueCode::NestingTooDeep, line.nOffset, "AGENT cards nested too deep");
            continue;
        }
        if (IsCardMarker(line.text, "END"))
        {
            if (depth == 0)
                return true;
            --depth;
            continue;
        }
        if (depth > 0)
            continue; // the AGENT's own card is not one of the text's cards
        if (card.arrProperties.size() >= m_limits.nMaxProperties)
        {
            if (!tooMany)
                Issue(VCardIssueCode::TooManyProperties, line.nOffset,
                      "more than " + std::to_string(m_limits.nMaxProperties) + " properties");
            tooMany = true;
            continue;
        }
        card.arrProperties.emplace_back();
        if (!ParseLine(line, card.arrProperties.back()))
            card.arrProperties.pop_back();
    }
    if (!inCard)
        return false;
    Issue(VCardIssueCode::CardNotEnded, card.nOffset, "the text ends inside the card");
    return true;
}

std::vector<VCard> ParseVCards(std::string_view text, std::vector<VCardIssue>* issues, VCardLimits limits)
{
    CVCardParser parser(text, limits);
    std::vector<VCard> cards;
    VCard card;
    while (parser.Next(card))
        cards.push_back(std::move(card));
    if (issues)
        *issues = parser.Issues();
    return cards;
}

std::string UnescapeVCardText(std::string_view value)
{
    return UnescapeContentText(value);
}

std::vector<std::string> SplitVCardValue(std::string_view value, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] == '\\')
        {
            ++i; // the escaped character never separates
            continue;
        }
        if (value[i] == separator)
        {
            pieces.push_back(UnescapeVCardText(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    pieces.push_back(UnescapeVCardText(value.substr(start)));
    return pieces;
}

} // namespace velquin
