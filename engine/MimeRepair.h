// The MIME repair applied when a message is extracted for saving: a message whose body nests Apple Mail
// multiparts inside each other is flattened into one multipart level; every other message is left
// byte for byte as it is. The work is on bytes: no charset or code-page conversion ever happens here.
//
// When the repair runs (all of these must hold; otherwise the bytes are returned unchanged):
//  - the top-level header (before the first blank line within the first 64 KiB) names a boundary on a
//    "Content-Type:" line, and that boundary contains "apple-mail" in any letter case;
//  - the body holds all three MIME preamble sentences of the old mailers (kPreambleTexts);
//  - the message holds at least two distinct delimiter lines ("--" lines, a closing one counted as its
//    opening one; at most 64 distinct ones are recorded).
// The rebuilt message keeps the top-level header, and writes every leaf part under the top-level
// boundary with a part header reduced to Content-Type, Content-Disposition and Content-Transfer-Encoding;
// part contents get LF line ends, the lines we write get CR LF.
#pragma once

#include <string>
#include <string_view>

namespace velquin
{

// Every CR LF pair and every lone CR becomes one LF; all other bytes stay.
std::string NormalizeLineEndings(std::string_view text);

// A message of a mailbox with CR line ends (old Mac mail) holds no LF: each CR becomes an LF in place, so
// the message reads like any other. A message with any LF is left as it is. True when it changed.
bool CrLineEndsToLf(std::string& message);

// The message as it must be written: repaired when it is a nested Apple Mail message, else unchanged.
std::string RepairMimeStructure(std::string_view message);
// The same on the message's own bytes, which stay untouched (not copied) when no repair is needed.
void RepairMimeStructureInPlace(std::string& message);

// A message read from its mailbox or file as every save imports it, and the preview shows it: CR line
// ends made LF (CrLineEndsToLf), then the MIME repair (RepairMimeStructureInPlace).
void PrepareMessageForImport(std::string& message);

} // namespace velquin
