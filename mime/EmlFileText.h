// A message of a mailbox as an .eml file holds it: the message alone, without what the mailbox keeps
// around it (a byte order mark, the separator line, the client's X-Mozilla-* status fields), with the date
// the separator line gave it.
#pragma once

#include <string>
#include <string_view>

namespace velquin
{

// The bytes an .eml file of the message holds: message without a leading byte order mark and mbox
// separator line, and without the X-Mozilla-* fields of its top-level header; a message without a Date
// field gets the separator line's date as one, as the other writers take it for its sent date. A view
// into message when nothing had to change in the header; else a view of storage, which then holds the
// text.
std::string_view EmlFileText(std::string_view message, std::string& storage);

} // namespace velquin
