// The .eml text of a message read from a mailbox.
#include "mime/EmlFileText.h"

#include "format/MailDate.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <strings.h>

namespace velquin
{
namespace
{

// Fields a Mozilla-family client writes into its own mailboxes for its message list (read, flagged,
// tags); they are the client's state, not part of the mail.
constexpr std::string_view kClientFieldPrefix = "X-Mozilla-";

bool IsClientField(std::string_view line)
{
    return line.size() > kClientFieldPrefix.size() &&
           ::strncasecmp(line.data(), kClientFieldPrefix.data(), kClientFieldPrefix.size()) == 0;
}

bool IsDateField(std::string_view line)
{
    return line.size() >= 5 && ::strncasecmp(line.data(), "Date:", 5) == 0;
}

// "Date: Wed, 26 Jan 2022 09:06:48 +0000" (RFC 5322 3.3) and the line end the header uses.
std::string DateField(int64_t seconds, bool crlf)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (!::gmtime_r(&time, &utc))
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %d %s %04d %02d:%02d:%02d +0000%s", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  crlf ? "\r\n" : "\n");
    return text;
}

} // namespace

std::string_view EmlFileText(std::string_view message, std::string& storage)
{
    const std::optional<int64_t> separatorDate = SeparatorLineSeconds(message);
    message = SkipSeparatorLine(message);
    // The top-level header: lines up to the first empty one. Fields are found at line starts; a
    // continuation line (starting with white space) belongs to the field before it.
    bool any = false, dated = false, crlf = false;
    for (size_t pos = 0; pos < message.size();)
    {
        const size_t lf = message.find('\n', pos);
        const std::string_view line = message.substr(pos, lf == std::string_view::npos ? lf : lf - pos);
        if (pos == 0)
            crlf = line.ends_with('\r');
        if (line.empty() || line == "\r")
            break;
        any = any || IsClientField(line);
        dated = dated || IsDateField(line);
        pos = lf == std::string_view::npos ? message.size() : lf + 1;
    }
    // The separator line is left out, and with it the date a message without a Date field was stored
    // at: the file gets it as its Date, the sent date every other writer gives the item (EmlImporter).
    const std::string date = separatorDate && !dated ? DateField(*separatorDate, crlf) : std::string();
    if (!any && date.empty())
        return message;

    storage.clear();
    storage.reserve(message.size() + date.size());
    storage += date;
    if (!any)
    {
        storage.append(message);
        return storage;
    }
    bool skipping = false;
    size_t pos = 0;
    while (pos < message.size())
    {
        const size_t lf = message.find('\n', pos);
        const size_t next = lf == std::string_view::npos ? message.size() : lf + 1;
        const std::string_view line = message.substr(pos, next - pos);
        if (line == "\n" || line == "\r\n" || line == "\r")
            break;
        const bool continuation = line[0] == ' ' || line[0] == '\t';
        if (!continuation)
            skipping = IsClientField(line);
        if (!skipping)
            storage.append(line);
        pos = next;
    }
    storage.append(message.substr(pos));
    return storage;
}

} // namespace velquin
