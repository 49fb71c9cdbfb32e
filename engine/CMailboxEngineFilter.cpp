// The save filter: whether the user's date range or excluded senders leave a message out of a save.
#include "engine/CMailboxEngine.h"

#include "format/CdoMessage.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace velquin
{
namespace
{

// Lower case of UTF-8 text for any script, so an excluded "MÜLLER" matches "müller".
std::string LowerUtf8(const std::string& text)
{
    gchar* lower = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = lower ? lower : "";
    g_free(lower);
    return out;
}

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Parsing the message is nearly all the filter costs; with neither a date range nor a sender to exclude
// no message can be left out, so none needs parsing.
bool FilterHasRules(const SaveFilter& filter)
{
    if (!filter.m_bApplyFilter)
        return false;
    if (filter.m_bDateFilter)
        return true;
    return std::any_of(filter.m_arrExcludedSenders.begin(), filter.m_arrExcludedSenders.end(),
                       [](const std::string& sender) { return !IsBlank(sender); });
}

bool FilterDrops(const SaveFilter& filter, CdoMessage& message)
{
    const std::string from = LowerUtf8(message.From());
    OleDate sent = message.SentOn();
    if (!sent.IsValid())
        sent = OleDate(); // a message without a date counts as sent on the zero date

    if (filter.m_bDateFilter)
    {
        const double day = sent.Days();
        const bool inRange =
            !std::isnan(day) && filter.m_dtFilterFrom.Days() <= day && day <= filter.m_dtFilterTo.Days();
        if (!inRange)
            return true;
    }
    for (const std::string& sender : filter.m_arrExcludedSenders)
    {
        // An empty entry would be found in every sender and leave every message out.
        if (IsBlank(sender))
            continue;
        if (from.find(LowerUtf8(sender)) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

bool CMailboxEngine::ApplySaveFilter(const SaveFilter& filter, std::string_view messageBytes)
{
    if (!FilterHasRules(filter))
        return false;
    CdoMessage message;
    if (!message.LoadFromMemory(messageBytes))
        return false;
    return FilterDrops(filter, message);
}

} // namespace velquin
