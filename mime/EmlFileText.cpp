// The .eml text of a message read from a mailbox.
#include "mime/EmlFileText.h"

#include "platform/MailDate.h"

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

} // namespace

std::string_view EmlFileText(std::string_view message, std::string& storage)
{
    message = SkipSeparatorLine(message);
    // The top-level header: lines up to the first empty one. Fields are found at line starts; a
    // continuation line (starting with white space) belongs to the field before it.
    bool any = false;
    for (size_t pos = 0; pos < message.size();)
    {
        const size_t lf = message.find('\n', pos);
        const std::string_view line = message.substr(pos, lf == std::string_view::npos ? lf : lf - pos);
        if (line.empty() || line == "\r")
            break;
        if (IsClientField(line))
        {
            any = true;
            break;
        }
        pos = lf == std::string_view::npos ? message.size() : lf + 1;
    }
    if (!any)
        return message;

    storage.clear();
    storage.reserve(message.size());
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
