// The repairs a JSON text gets just ahead of nlohmann's parser.
#include "takeout/RepairingJsonInput.h"

#include "platform/TextConv.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace velquin
{
namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// RFC 8259 6: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?. Only such a text is repaired: the
// parser ends on anything else, as it must.
bool IsJsonNumber(std::string_view t)
{
    size_t k = 0;
    const auto digits = [&]
    {
        const size_t from = k;
        while (k < t.size() && IsDigit(t[k]))
            ++k;
        return k > from;
    };
    if (k < t.size() && t[k] == '-')
        ++k;
    if (k < t.size() && t[k] == '0')
        ++k;
    else if (!digits())
        return false;
    if (k < t.size() && t[k] == '.' && (++k, !digits()))
        return false;
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E'))
    {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-'))
            ++k;
        if (!digits())
            return false;
    }
    return k == t.size();
}

// The parser reads a number with strtod in the C library's locale and ends on one that is not finite;
// this reads it the same way in the "C" locale, whose decimal point is the one JSON writes (the parser
// puts the locale's own in its place first).
bool IsPastDoubleRange(const std::string& number)
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return !std::isfinite(::strtod_l(number.c_str(), nullptr, c));
}

int Hex4(const std::string& text, size_t at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + 4; ++i)
    {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool IsHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

bool IsJsonNumberByte(char c)
{
    return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

std::string ShownJsonText(std::string_view text)
{
    // A few dozen bytes say which value it is.
    const std::string_view shown = Utf8PrefixBytes(text, 40);
    return std::string(shown) + (shown.size() < text.size() ? "..." : "");
}

RepairingJsonInput::Pending RepairingJsonInput::TakePending()
{
    Pending taken = std::move(m_pending);
    m_pending = Pending();
    return taken;
}

char RepairingJsonInput::At(size_t at)
{
    if (at >= m_nLookFrom)
        Look(at);
    m_nRead = at + 1;
    return m_text[at];
}

void RepairingJsonInput::Look(size_t at)
{
    const char c = m_text[at];
    if (m_bInString)
    {
        if (c == '"')
            m_bInString = false;
        else if (c == '\\')
            m_nLookFrom = at + Escape(at);
    }
    else if (c == '"')
        m_bInString = true;
    else if (c == '-' || IsDigit(c))
        m_nLookFrom = at + Number(at);
}

size_t RepairingJsonInput::Escape(size_t at)
{
    // Any other escape is two bytes, even one the grammar refuses: the parser says so there.
    const int unit = at + 1 < m_text.size() && m_text[at + 1] == 'u' ? Hex4(m_text, at + 2) : -1;
    if (unit < 0)
        return 2;
    if (IsHighSurrogate(unit) && at + 8 <= m_text.size() && m_text[at + 6] == '\\' && m_text[at + 7] == 'u' &&
        IsLowSurrogate(Hex4(m_text, at + 8)))
        return 12;
    if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit))
        return 6;
    ItemRepair& repair = m_pending.surrogates;
    const ItemRepair here{RepairCode::LoneSurrogate, m_text.substr(at, 6), at};
    if (repair.nCount == 0)
        repair = here;
    else
        CountRepairAgain(repair, here);
    m_text.replace(at + 2, 4, "FFFD");
    return 6;
}

size_t RepairingJsonInput::Number(size_t at)
{
    size_t end = at;
    while (end < m_text.size() && IsJsonNumberByte(m_text[end]))
        ++end;
    const std::string number = m_text.substr(at, end - at);
    if (IsJsonNumber(number) && IsPastDoubleRange(number))
    {
        // One number is one value: the reader names it before the parser reads another.
        m_pending.nNumberAt = at;
        m_pending.strNumber = ShownJsonText(number);
        // The shortest number past a double's range has five bytes ("1e309"): null fits.
        m_text.replace(at, end - at, "null" + std::string(end - at - 4, ' '));
    }
    return end - at;
}

} // namespace velquin
