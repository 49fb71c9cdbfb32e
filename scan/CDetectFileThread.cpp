// The mailbox file check.
#include "scan/CDetectFileThread.h"

#include "platform/ReadFully.h"
#include "records/MailClientTable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace
{

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Opens a file for reading only when it is a regular file; -1 otherwise. O_NONBLOCK: an open of a FIFO
// without a writer would wait forever. The type is checked on the open descriptor, so a file swapped
// for a FIFO after it was chosen is caught too.
int OpenRegularFileForReading(const std::filesystem::path& path, std::string* unreadable)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        if (unreadable)
            *unreadable = std::strerror(errno);
        return -1;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        if (unreadable)
            *unreadable = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "it is not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool FileHasMailboxPrefix(const std::filesystem::path& path, MailboxPrefix prefix, std::string* unreadable)
{
    if (unreadable)
        unreadable->clear();
    const int fd = OpenRegularFileForReading(path, unreadable);
    if (fd < 0)
        return false;
    std::string_view expected;
    switch (prefix)
    {
    case MailboxPrefix::None:
        break;
    case MailboxPrefix::Plain:
        expected = "From ";
        break;
    case MailboxPrefix::Thunderbird:
        expected = "From - ";
        break;
    case MailboxPrefix::MacMbox:
        expected = "From ??";
        break;
    }
    bool pass = expected.empty();
    struct stat info
    {
    };
    char head[12] = {};
    // More than 80 bytes: a shorter file cannot hold a separator line and a message worth scanning.
    if (!pass && ::fstat(fd, &info) == 0 && info.st_size > 80)
    {
        // A UTF-8 byte order mark may stand before the first separator, as the splitter reads it.
        int error = 0;
        std::string_view text(head, ReadFully(fd, head, sizeof head, 0, &error));
        if (error != 0 && unreadable)
            *unreadable = std::strerror(error);
        if (text.starts_with(kByteOrderMark))
            text.remove_prefix(kByteOrderMark.size());
        pass = text.starts_with(expected);
    }
    ::close(fd);
    return pass;
}

int CDetectFileThread::DetectMailboxFile()
{
    SourceSelection& s = m_selection;
    s.m_nValidMailbox = 0;
    s.m_arrUnreadableFiles.clear();
    std::string unreadable;
    // A file the check cannot read is refused for that, not for its content: the user is told why.
    const auto check = [&](const std::string& path, MailboxPrefix prefix)
    {
        const bool pass = FileHasMailboxPrefix(path, prefix, &unreadable);
        if (!unreadable.empty())
            s.m_arrUnreadableFiles.push_back(path + ": " + unreadable);
        return pass;
    };
    const bool anyClient = HasClientFamily(s);
    // A chosen folder is the source itself; its files are the source class's to judge.
    if (anyClient && !s.m_bUseFileList && !s.m_bFileChosen)
        s.m_nValidMailbox = 1;

    const auto prefix = MailboxPrefixFor(s);
    if (!s.m_bUseFileList)
    {
        s.m_nSelectedFileCount = 1;
        if (prefix && check(s.m_strSelectedPath, *prefix))
            s.m_nValidMailbox = 1;
        return s.m_nValidMailbox;
    }

    s.m_nSelectedFileCount = static_cast<int64_t>(s.m_arrSelectedFiles.size());
    if (!prefix)
        return s.m_nValidMailbox;
    auto& files = s.m_arrSelectedFiles;
    for (size_t i = 0; i < files.size();)
    {
        if (check(files[i].strPath, *prefix))
        {
            s.m_nValidMailbox = 1;
            ++i;
        }
        else
        {
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return s.m_nValidMailbox;
}

} // namespace velquin
