// How the readers look into the folder the user chose. The chosen folder (or file) is the user's choice
// and is taken as it is; below it a symbolic link is never followed, to a file or to a folder: it could
// lead anywhere on the machine (the user's keys, another profile, /etc), and what it leads to would be
// read into the output as if it were part of the mailbox. So every walk looks at each entry's own type
// (lstat), passes a link over and says so, and a path put together from parts is checked part by part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace velquin
{

enum class InputEntryKind
{
    File,   // a regular file
    Folder, // a real folder
    Link,   // a symbolic link, whatever it leads to (or nothing): never followed
    Other,  // a pipe, socket or device: never opened
};

struct InputEntry
{
    std::string strName;
    InputEntryKind nKind = InputEntryKind::Other;
};

// The entries of folder by their own type, "." and ".." left out, in the order the file system gives
// them; an entry whose whole path is longer than the system opens is listed too. When the folder cannot
// be listed to its end, or an entry's type cannot be looked at, the entries read are kept and error (when
// given) says why; else it is cleared. An entry gone while the folder was listed is left out.
std::vector<InputEntry> ListInputFolder(const std::filesystem::path& folder,
                                        std::error_code* error = nullptr);

// Who hears of a link that a walk passed over, by its full path.
using LinkPassedOver = std::function<void(const std::string& path)>;

// The log's words for a link passed over: "Passed over <path>: it is a link, and links are not followed
// out of the chosen folder".
std::string LinkPassedOverText(const std::string& path);

// True when no part of path below base is a symbolic link: every part between them is a real folder and
// the last is a real folder or a regular file. base itself is taken as it is. False too when a part is
// missing or path does not lie below base; link (when given) then names the first part that is a link,
// or is empty.
bool IsBelowWithoutLinks(const std::filesystem::path& base, const std::filesystem::path& path,
                         std::filesystem::path* link = nullptr);

// What the file system says of an input file as it was opened: which file it is, and what a writer of
// it changes. Equal states are the same file, unchanged as far as its size and time tell.
struct InputFileState
{
    uint64_t nDevice = 0;
    uint64_t nInode = 0;
    int64_t nSize = -1;
    int64_t nModified = 0; // nanoseconds since the epoch

    bool operator==(const InputFileState&) const = default;
};

// Opens a file of the input to read it, as every reader of the user's mail opens one: a link at the name
// is not followed unless followLink (the file the user chose may be one), a pipe or a device is never
// waited on (O_NONBLOCK), and only a regular file is kept. Returns the descriptor, which the caller
// closes, or -1 with error set to the errno (EINVAL for a file that is no regular file). state, when
// given, receives the file's.
int OpenInputFile(const std::filesystem::path& path, bool followLink, int& error,
                  InputFileState* state = nullptr);

// Why an input file could not be opened, in the words of the log and the save's outcome: "it is not a
// regular file" (EINVAL), "it is a link, ..." (ELOOP), PathTooLongText (ENAMETOOLONG), else the system's
// text.
std::string InputFileOpenError(int error);

// Why a folder of the input could not be listed, in the same words.
std::string InputListError(const std::error_code& error);

// Why a file or folder whose whole path is past the system's limit was not read: "path too long: ...".
// The readers open every input by its path, so what lies past the limit is named by every walk that
// meets it, never read.
std::string PathTooLongText();

// Why a walk passed over a pipe, socket or device: no walk opens one (a pipe would wait for a writer, and
// opening it may wake one).
std::string SpecialFileText();

} // namespace velquin
