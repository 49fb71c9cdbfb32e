// Texts of the string table as the windows show them: a title without the line break that many
// message texts begin with, and the search's report with its count.
#pragma once

#include <string>
#include <vector>

namespace velquin
{

// The text with its leading line breaks (CR and LF) dropped: a window title is one line, and the
// toolkit draws a break there as a box.
std::string TitleText(const std::string& text);

// The report of an ended file search: "Find process complete. N files found." when the search found
// files and listed some of them, else "Find process complete. No files found." (each after the line
// break of the message texts).
std::string FindCompleteText(int foundFiles, int listedFiles);

// Short labels for sibling folders that are files chosen by their whole path: each absolute path shows
// as its file name, with as many of its parent folders before it as it takes to tell it from every
// other sibling ("Local Folders/Inbox" beside "imap.example.org/Inbox"). Other texts (folder and label
// names, "a/b" among them) stay as they are. The result is in the order of the texts.
std::vector<std::string> DistinctPathLabels(const std::vector<std::string>& texts);

} // namespace velquin
