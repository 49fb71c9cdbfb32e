// Apple Mail's ".emlx" message files: a line with the message's byte count, the message, then an XML
// property list. A ".partial.emlx" file keeps its big attachments outside, under the mailbox's
// Attachments folder ("Attachments/<message id>/<MIME part number>/<file>"), leaving each such part
// empty with an X-Apple-Content-Length header. This is the one reader of those files: the scan, the
// rows, the preview, the save filter and the savers all take their message bytes from here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

struct EmlxMessage
{
    std::string strMessage;              // the RFC 822 message, attachments put back for a partial file
    std::string strPlist;                // the property list after the message
    std::vector<std::string> arrRepairs; // what could not be taken as it stands (a missing attachment file)
};

// True when the file's name ends in ".emlx" (any case), ".partial.emlx" included.
bool IsEmlxFileName(const std::string& name);

// Splits the bytes of an .emlx file. False, with error set, when the first line is no byte count.
// A count larger than the bytes that follow takes what is there and names the shortfall in arrRepairs
// ("emlx-short"). A count that ends the message before its property list begins is not trusted: the
// message runs on to the property list (the last one in the file), or to the end of the file when there
// is none, and arrRepairs names that ("emlx-count-short").
bool UnwrapEmlx(std::string_view bytes, EmlxMessage& out, std::string& error);

// Reads and unwraps an .emlx file; a ".partial.emlx" gets its attachments back from the Attachments tree
// beside its Messages folder. False, with error set, when the file cannot be read or is no .emlx file.
bool ReadEmlxFile(const std::filesystem::path& file, EmlxMessage& out, std::string& error);

// Puts the files of attachments (the folder "<mailbox>/Attachments/<message id>") back into the emptied
// parts of message, each encoded as its part says. Nothing below <mailbox> is reached through a link. A
// part whose file is missing, or whose folder is reached only through a link, stays empty and is named
// in repairs. Returns message unchanged when no part was emptied.
std::string RestorePartialAttachments(std::string_view message, const std::filesystem::path& attachments,
                                      std::vector<std::string>& repairs);

} // namespace velquin
