// Extraction of one message of a mailbox into "Temp.eml" for the savers, with the MIME repair.
#include "engine/CMailboxEngine.h"
#include "engine/MimeRepair.h"
#include "engine/WorkFolder.h"
#include "platform/MemoryTuning.h"
#include "platform/ReadFully.h"
#include "platform/TempFolders.h"
#include "records/ConversionState.h"

#include <cerrno>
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

// Reads [start, start + length) of the file into out; false when the extent does not lie inside the file
// or no byte could be read. A short read keeps the bytes it got. out is resized, not cleared first: only
// the part beyond its earlier size is zero-filled before the read overwrites it.
bool ReadExtent(const std::filesystem::path& file, int64_t start, uint64_t length, std::string& out)
{
    if (length < 1 || length > kMaxMessageLength || start < 0)
        return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || info.st_size < 1 ||
        static_cast<uint64_t>(start) + length > static_cast<uint64_t>(info.st_size))
    {
        ::close(fd);
        return false;
    }
    ReserveMailBuffer(out, length);
    out.resize(length);
    const size_t got = ReadFully(fd, out.data(), length, static_cast<uint64_t>(start));
    ::close(fd);
    out.resize(got);
    return got > 0;
}

} // namespace

bool CMailboxEngine::ExtractMessage(const std::filesystem::path& mailbox, int64_t start, uint64_t length,
                                    std::string& message)
{
    try
    {
        if (ReadExtent(mailbox, start, length, message))
        {
            CrLineEndsToLf(message);
            RepairMimeStructureInPlace(message);
            return true;
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    message.clear();
    return false;
}

std::filesystem::path CMailboxEngine::ExtractMessageToEml(const std::filesystem::path& mailbox, int64_t start,
                                                          uint64_t length)
{
    // The state's path is emptied first: whatever fails below, no saver may import the file of an
    // earlier message under this message's name.
    m_state.m_message.m_strTempEmlPath.clear();
    std::string content;
    if (!ExtractMessage(mailbox, start, length, content))
        return {};
    const std::filesystem::path work = MakeTempWorkFolder();
    if (work.empty())
        return {};
    const std::filesystem::path target = work / "Temp.eml";
    if (!WriteWholeFile(target, content.data(), content.size()))
        return {};
    m_state.m_message.m_strTempEmlPath = target.string();
    return target;
}

} // namespace velquin
