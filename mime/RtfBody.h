// RTF texts of a message body: HTML encapsulated in RTF ([MS-OXRTFEX]) so that Outlook can give the
// HTML back, plain text as RTF, and the escaping both need.
#pragma once

#include "platform/ByteSink.h"

#include <string>
#include <string_view>

namespace velquin
{

// RTF with \fromhtml1 whose HTML tags live in \*\htmltag groups and whose text is shared by both
// readings; a reader of the RTF sees the text with its line breaks, a de-encapsulating reader gets the
// HTML back.
std::string HtmlToEncapsulatedRtf(std::string_view html);

// RTF of plain text (\fromtext), one \par per line.
std::string TextToRtf(std::string_view text);

// Text escaped for an RTF body: \ { } escaped, non-ASCII as \uN\'3f (UTF-16 units, '?' for readers
// without Unicode), line breaks as
// \par when parBreaks is set (else dropped to spaces by the caller's choice of text).
std::string EscapeRtf(std::string_view utf8, bool parBreaks);
// The same, appended to out.
void AppendEscapedRtf(std::string& out, std::string_view utf8, bool parBreaks);
// The same, written into sink a piece at a time.
void WriteEscapedRtf(ByteSink& sink, std::string_view utf8, bool parBreaks);

// The header of our RTF documents (font and colour tables) and its closing brace.
std::string RtfDocumentStart(const char* fromKind);

} // namespace velquin
