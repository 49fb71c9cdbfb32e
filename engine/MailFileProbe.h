// The one rule by which every scan, the file check before a scan and the save tell what a file of the
// input is. A file whose first line (after a UTF-8 byte order mark and blank lines) is a From_ separator
// line, as MboxSplitter accepts one, is a mailbox; one whose first line is a header field ("Name:") is a
// message; either whatever its size, so that a short note is read like any other mail. A file of no bytes
// holds no mail; any other file is no mail file. A file that cannot be read may be either: the sources
// name it (NotePassedOver) rather than pass it over in silence.
//
// Files are opened as OpenInputFile opens them: a probe never waits on a pipe, never reads through a link
// (unless asked, for the user's own chosen file) and reads only the first kMailProbeBytes.
#pragma once

#include "platform/InputFolder.h"
#include "state/SourceSelection.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velquin
{

struct MboxSplitOptions;

enum class MailFileKind
{
    Unreadable, // could not be opened or read (nError says why), or is no regular file
    Empty,      // no bytes
    NoMail,     // neither a From_ line nor a header field first
    Mailbox,    // a From_ separator line first
    Message,    // a header field first (or after a From_-like line a copying tool put in front of it)
};

// Enough for a From_ line as long as MboxSplitter takes one, and the start of the line after it.
constexpr size_t kMailProbeBytes = 2048;

struct MailFileProbe
{
    MailFileKind kind = MailFileKind::Unreadable;
    int nError = 0;           // Unreadable: the errno (EINVAL: no regular file)
    InputFileState state;     // the file as it was opened
    size_t nMessageStart = 0; // Message: where its header begins
    // NoMail whose bytes are a From_ line or a header field in UTF-16: mail that no road reads (the
    // clients write mail in bytes), which every road names however it names its files.
    bool bUtf16Mail = false;

    bool IsMail() const { return kind == MailFileKind::Mailbox || kind == MailFileKind::Message; }
    // What the clients that keep one message per file take as a message file: mail, or no bytes (an
    // empty message, which the save still names).
    bool IsMessageFile() const { return IsMail() || kind == MailFileKind::Empty; }
    // Why a file that is not taken as mail was passed over, in the log's and the outcome's words.
    std::string Why() const;
};

// What the first bytes of a file say it is (never Unreadable; Empty for no bytes). messageStart, when
// given, receives where a Message's header begins.
MailFileKind ClassifyMailStart(std::string_view head, size_t* messageStart = nullptr);

// Opens and looks at the file at path (see the top of this file).
MailFileProbe ProbeMailFile(const std::string& path, bool followLink = false);

// The items a save hands out for the mailbox at path, counted with the cut the save makes (MboxSplitter
// with these options): its messages, and one more for a failure the save names instead of what it could
// not cut (a file that cannot be opened, a read that fails on the way, bytes without any message start).
// Stopped early (options.pStop), the messages cut so far.
int64_t CountMailboxItems(const std::string& path, const MboxSplitOptions& options);

// The items a save hands out for a file of a folder kept as message files (its messages, as the save
// takes each file by ProbeMailFile): a file in mbox form as many as CountMailboxItems gives, any other file
// one (a message, or the failure that names it).
int64_t CountMessageFileItems(const std::string& path, bool followLink, const std::atomic<bool>* stop);

// True for the path the user chose (the single path or one of the chosen files): it is taken as it is,
// also when it is a link; every path found below it is read only where it lies.
bool IsChosenInput(const SourceSelection& selection, const std::string& path);

// 1 when the file is an mbox mailbox of a client of the Thunderbird or Evolution family (the clients
// that FindsMailboxesByContent): a regular file beginning with a From_ line, whatever its size; else 0,
// also while a stop is requested. Writes no field: the profile walk keeps the answer (IsMboxFile), and the
// file search, whose thread runs beside the start dialog, asks it alone. The file's size goes to *size
// when it is a regular file that could be opened, and probe receives what the one test found (each may
// be null).
int IsMboxFileContent(const SourceSelection& selection, const std::string& path, bool stopRequested,
                      int64_t* size = nullptr, MailFileProbe* probe = nullptr);

} // namespace velquin
