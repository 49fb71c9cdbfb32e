// File names made safe from outside text (mail subjects, folder names, labels).
#pragma once

#include <string>

namespace velquin
{

// Replaces each of \ / : ? * " < > | CR LF TAB (and, when replaceComma, ",") with "_", and also every
// other control character and DEL, since a file name must not carry them. A name of dots only (".",
// "..") becomes "_". An empty name stays empty: callers put "unknown" in place of an empty subject.
// Never fails.
std::string SanitizeFileName(const std::string& name, bool replaceComma = true);

// The same rule with commas left as they are: the rule the savers give folder names made from tree
// texts (CSavetoAll::SanitizeFileName), where a comma is an ordinary character of a folder's name.
inline std::string SanitizeFileNameKeepingCommas(const std::string& name)
{
    return SanitizeFileName(name, false);
}

} // namespace velquin
