// The operations on a scan's Gmail label index (records/GmailLabelRecords.h) and the label texts they
// file messages under.
#pragma once

#include "records/GmailLabelRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// The label folder of the messages of a label-scanned file that no label folder lists (GmailLabelIndex).
inline constexpr const char* kAllMailFolder = "All mail";

inline std::string LabelKey(const std::string& mboxPath, const std::string& label)
{
    return mboxPath + "|" + label;
}

// Files a message position under a label once (a message may reach one key by several labels).
void AddLabelPosition(GmailLabelIndex& index, const std::string& mboxPath, const std::string& label,
                      int position);

// Drops one file's extents and label keys.
void ForgetLabelScan(GmailLabelIndex& index, const std::string& mboxPath);

// The positions a label folder node lists. A node whose path is the mbox path, a separator and a folder
// path lists that folder exactly (no other label's mail, whatever its name or last part); a node with the
// mbox path alone lists the label given. Null when there are none.
const std::vector<int>* LabelFolderPositions(const GmailLabelIndex& index, const std::string& mboxPath,
                                             const std::string& nodePath, const std::string& label);

// Calls visit with the extent of each message the label folder node lists (LabelFolderPositions), in
// file order, and returns how many. mboxPath is MboxFilePath(nodePath).
size_t ForEachLabelFolderMessage(const GmailLabelIndex& index, const std::string& mboxPath,
                                 const std::string& nodePath, const std::string& label,
                                 const std::function<void(const FileScanDetail&)>& visit);

// Where the first ".mbox" of the path (found without regard to case) ends; npos when it has none.
size_t MboxExtensionEnd(const std::string& path);

// The mbox file a node path names: the path up to and including its first ".mbox" (found without regard
// to case), so that the node of a label folder (mbox path, separator, folder path) finds its file; the
// path itself when it has no ".mbox", as a file named otherwise is listed and saved from where it is.
std::string MboxFilePath(const std::string& path);

// How the label folders of one label scan are named, and which of them the window selects first.
enum class LabelFolderNaming
{
    // Mbox files chosen one by one: "Sent" in any case, "Draft" and "Junk" are the folders "Sent",
    // "Drafts" and "Spam" (DisplayLabel); the last folder named "Inbox" in any case is selected, else the
    // first named "Sent".
    StandardNames,
    // The mbox files of an export folder: every label is a folder of its own name, so labels that differ
    // only in case are two folders; the last folder named exactly "Inbox" is selected, else the first
    // named "Sent" in any case.
    OwnNames,
};

// Whether a folder of that name, met now, becomes the folder selected after the scan over current (0 for
// none yet), by the rule of naming.
bool IsInitialLabelFolder(LabelFolderNaming naming, const std::string& name, TreeItem current);

// The label is one of Gmail's states rather than a folder: Opened, Unread, Important, "Category ...".
bool IsHiddenLabel(const std::string& label);

// The folder a label is shown as: "Sent" for any capitalisation of "sent", "Drafts" for "Draft", "Spam"
// for "Junk" (compared without regard to case); else the label itself.
std::string DisplayLabel(const std::string& label);

// The label with empty parts between its "/" left out ("Work//2023" -> "Work/2023").
std::string NormalizeLabelPath(const std::string& label);

// The "X-Gmail-Labels:" value of the message of `length` bytes starting at offset in the open file:
// trimmed, folded lines joined by ","; empty when the header has none or nothing can be read. Lines may
// end in LF or CR LF; the header ends at the first empty line, or at the message's end.
std::string ReadGmailLabelsAtOffset(int fd, int64_t offset, int64_t length);

// The same on a message already in memory.
std::string ParseGmailLabels(std::string_view message);

} // namespace velquin
