// Date texts of messages: RFC 5322 dates through GMime's table-driven parser, and the asctime date of an
// mbox separator line.
#include "format/MailDate.h"

#include "format/MimeCharset.h"

#include <gmime/gmime.h>

#include <array>
#include <cstring>
#include <ctime>
#include <string>

namespace velquin
{
namespace
{

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The position of a three-letter name in names (a run of three-letter names), any letter case; -1 when
// it is none of them.
int IndexOfName(std::string_view token, const char* names)
{
    if (token.size() != 3)
        return -1;
    for (int index = 0; names[index * 3]; ++index)
    {
        const char* name = names + index * 3;
        if (g_ascii_strncasecmp(token.data(), name, 3) == 0)
            return index;
    }
    return -1;
}

// The digits as a number; -1 when the token is empty, longer than maxDigits or holds anything else.
int Number(std::string_view token, size_t maxDigits)
{
    if (token.empty() || token.size() > maxDigits)
        return -1;
    int value = 0;
    for (const char c : token)
    {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "H:MM", "HH:MM" or "HH:MM:SS" into seconds of the day; -1 when it is no time.
int TimeOfDay(std::string_view token)
{
    const size_t colon = token.find(':');
    if (colon == std::string_view::npos)
        return -1;
    const int hours = Number(token.substr(0, colon), 2);
    std::string_view rest = token.substr(colon + 1);
    const size_t second = rest.find(':');
    const int minutes = Number(rest.substr(0, second), 2);
    const int seconds = second == std::string_view::npos ? 0 : Number(rest.substr(second + 1), 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 60)
        return -1;
    return hours * 3600 + minutes * 60 + seconds;
}

// "+HHMM" / "-HHMM" as seconds east of UTC; none for anything else.
std::optional<int> NumericZone(std::string_view token)
{
    if (token.size() != 5 || (token[0] != '+' && token[0] != '-'))
        return std::nullopt;
    const int hours = Number(token.substr(1, 2), 2), minutes = Number(token.substr(3, 2), 2);
    if (hours < 0 || minutes < 0 || minutes > 59)
        return std::nullopt;
    const int offset = hours * 3600 + minutes * 60;
    return token[0] == '-' ? -offset : offset;
}

bool IsZoneName(std::string_view token)
{
    if (token.empty() || token.size() > 5)
        return false;
    for (const char c : token)
        if (!g_ascii_isalpha(c))
            return false;
    return true;
}

} // namespace

std::optional<int64_t> MailDateSeconds(std::string_view text)
{
    GMimeReaderOptions();
    // GMime knows zone names in capitals only and reads "cst" as UTC; day and month names it reads in
    // any case, so the whole text is given in capitals.
    std::string upper(text);
    for (char& c : upper)
        c = g_ascii_toupper(c);
    GDateTime* date = g_mime_utils_header_decode_date(upper.c_str());
    if (!date)
        return std::nullopt;
    const int64_t seconds = g_date_time_to_unix(date);
    g_date_time_unref(date);
    return seconds;
}

std::optional<int64_t> SeparatorLineSeconds(std::string_view message)
{
    if (message.starts_with(kByteOrderMark))
        message.remove_prefix(kByteOrderMark.size());
    if (!message.starts_with("From "))
        return std::nullopt;
    std::string_view line = message.substr(
        5, message.find('\n') == std::string_view::npos ? std::string_view::npos : message.find('\n') - 5);
    std::array<std::string_view, 24> tokens;
    size_t count = 0;
    for (size_t i = 0; i < line.size() && count < tokens.size();)
    {
        const size_t start = line.find_first_not_of(" \t\r", i);
        if (start == std::string_view::npos)
            break;
        const size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        tokens[count++] = line.substr(start, end - start);
        i = end;
    }
    // The sender comes first; the date is WEEKDAY MONTH DAY TIME [ZONE [ZONE]] YEAR [ZONE].
    for (size_t i = 1; i + 4 < count; ++i)
    {
        const int month = IndexOfName(tokens[i + 1], "JanFebMarAprMayJunJulAugSepOctNovDec");
        const int day = Number(tokens[i + 2], 2);
        const int time = TimeOfDay(tokens[i + 3]);
        if (IndexOfName(tokens[i], "MonTueWedThuFriSatSun") < 0 || month < 0 || day < 1 || day > 31 ||
            time < 0)
            continue;
        int offset = 0;
        size_t j = i + 4;
        for (; j < count && j < i + 6 && Number(tokens[j], 4) < 0; ++j)
        {
            if (const auto zone = NumericZone(tokens[j]))
                offset = *zone;
            else if (!IsZoneName(tokens[j]))
                break;
        }
        const int year = j < count && tokens[j].size() == 4 ? Number(tokens[j], 4) : -1;
        if (year < 1601)
            continue;
        if (j + 1 < count)
            if (const auto zone = NumericZone(tokens[j + 1]))
                offset = *zone;
        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month;
        fields.tm_mday = day;
        return int64_t(::timegm(&fields)) + time - offset;
    }
    return std::nullopt;
}

std::string_view SkipSeparatorLine(std::string_view message)
{
    if (message.starts_with(kByteOrderMark))
        message.remove_prefix(kByteOrderMark.size());
    if (!message.starts_with("From "))
        return message;
    const size_t lineEnd = message.find('\n');
    return message.substr(lineEnd == std::string_view::npos ? message.size() : lineEnd + 1);
}

OleDate ShownMailDate(const OleDate& sent, const OleDate& received)
{
    if (sent.IsValid())
        return sent;
    return received.IsValid() ? received : OleDate::Invalid();
}

} // namespace velquin
