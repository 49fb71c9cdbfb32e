// A repair of message bytes before they are parsed: a MIME part whose header is followed by its content
// without the empty line between them (mailers in the wild write base64 straight after
// "Content-Disposition: ...") gets that empty line. GMime would read the content as a broken header and
// drop the whole part, attachment and all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velquin
{

// The message with an empty line put where a part's header ends without one: in the header of a part
// (the lines after a delimiter line "--boundary" of a boundary the message declares), the first line
// that is neither a header field, a folded continuation, an empty line nor another delimiter is the
// first line of the content. None when no part needs it: the caller then parses the bytes as they are.
std::optional<std::string> EndPartHeaders(std::string_view message);

} // namespace velquin
