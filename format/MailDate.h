// The dates a message carries as text: its Date and Received headers (RFC 5322) and the date of the mbox
// separator line ("From sender Wed Jul  2 10:52:37 2003") that a mailbox keeps in front of it.
#pragma once

#include "platform/OleDate.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velquin
{

// Seconds since 1970 (UTC) of an RFC 5322 date, also of the common deviations: no weekday, two-digit
// year, missing seconds, zone names in any letter case ("cst" is CST, six hours west). None when the
// text holds no date.
std::optional<int64_t> MailDateSeconds(std::string_view text);

// The date of the separator line that message bytes begin with (after a UTF-8 byte order mark, if any):
// WEEKDAY MONTH DAY HH:MM[:SS] [ZONE...] YEAR after the sender, read as UTC unless a numeric zone is
// given, as mailbox writers stamp it. None when the bytes begin with no "From " line or it has no date
// (Gmail exports write "From 1844347792267117879@xxx" alone).
std::optional<int64_t> SeparatorLineSeconds(std::string_view message);

// The message bytes after a leading UTF-8 byte order mark and mbox separator line; the bytes as they
// are when they begin with neither. The result is always a view into message.
std::string_view SkipSeparatorLine(std::string_view message);

// The one date a mail is shown with: the date its saved item carries. Every save gives the item the
// sent time of its Date header, else of its separator line (PR_CLIENT_SUBMIT_TIME), and a received time
// (PR_MESSAGE_DELIVERY_TIME) of its newest Received header, else the sent time; the documents' "Sent:"
// line and Outlook's lists show the sent time, else the received one. So: sent when valid, else
// received when valid, else invalid, for a mail that carries no date at all (never the time of reading).
OleDate ShownMailDate(const OleDate& sent, const OleDate& received);

} // namespace velquin
