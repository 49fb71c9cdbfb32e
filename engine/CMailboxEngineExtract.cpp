// Extraction of one message of a mailbox for the savers, with the MIME repair.
#include "engine/CMailboxEngine.h"
#include "engine/MailFileProbe.h"
#include "engine/MimeRepair.h"
#include "platform/MemoryTuning.h"
#include "platform/ReadFully.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace
{

// Lengths above this are refused: no mail message is 4 GiB, and such an extent is a damaged index.
constexpr uint64_t kMaxMessageLength = 0xFFFFFFFFull;

std::string SystemText(int error)
{
    return error ? std::strerror(error) : "the file ended";
}

// Reads [start, start + length) of the file into out; returns why it could not, empty when every byte was
// read. A message read in part is no message: a short read (an I/O error, a file cut since the scan) fails
// it rather than saving what came before the break. out is resized, not cleared first: only the part beyond
// its earlier size is zero-filled before the read overwrites it.
std::string ReadExtent(const std::filesystem::path& file, bool followLink, int64_t start, uint64_t length,
                       std::string& out)
{
    const std::string place =
        "the message at offset " + std::to_string(start) + " (" + std::to_string(length) + " bytes)";
    if (length < 1 || length > kMaxMessageLength || start < 0)
        return place + " is no place in a mailbox";
    // Opened as the scan opened it: a pipe put in its place is never waited on, a link never followed.
    int openError = 0;
    InputFileState info;
    const int fd = OpenInputFile(file, followLink, openError, &info);
    if (fd < 0)
        return "the mailbox could not be opened: " + InputFileOpenError(openError);
    if (static_cast<uint64_t>(start) + length > static_cast<uint64_t>(info.nSize))
    {
        ::close(fd);
        return place + " ends beyond the mailbox, which is " + std::to_string(info.nSize) +
               " bytes long now: it was changed after it was scanned";
    }
    ReserveMailBuffer(out, length);
    out.resize(length);
    int error = 0;
    const size_t got = ReadFully(fd, out.data(), length, static_cast<uint64_t>(start), &error);
    ::close(fd);
    if (got < length)
    {
        out.clear();
        return "only " + std::to_string(got) + " of the " + std::to_string(length) + " bytes of " + place +
               " could be read: " + SystemText(error);
    }
    return {};
}

} // namespace

std::string CMailboxEngine::ExtractMessage(const SourceSelection& selection,
                                           const std::filesystem::path& mailbox, int64_t start,
                                           uint64_t length, std::string& message)
{
    std::string failure;
    try
    {
        failure = ReadExtent(mailbox, IsChosenInput(selection, mailbox.string()), start, length, message);
        if (failure.empty())
        {
            PrepareMessageForImport(message);
            return {};
        }
    }
    catch (const std::bad_alloc&)
    {
        // The save names the mail by this text: the reason must be the real one, not "unreadable".
        failure = "not enough memory for this mail";
    }
    message.clear();
    return failure;
}

} // namespace velquin
