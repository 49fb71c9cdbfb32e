// The mailbox file check.
#include "scan/CDetectFileThread.h"

#include "engine/MailFileProbe.h"
#include "state/MailClientTable.h"

#include <cerrno>
#include <cstring>

namespace velquin
{
bool FileHasMailboxPrefix(const std::filesystem::path& path, MailboxPrefix prefix, std::string* unreadable)
{
    const MailFileProbe probe = ProbeMailFile(path.string(), true);
    if (unreadable)
    {
        // A folder chosen as a file is named as the system names it.
        std::error_code ec;
        *unreadable = probe.kind != MailFileKind::Unreadable    ? std::string()
                      : std::filesystem::is_directory(path, ec) ? std::strerror(EISDIR)
                                                                : InputFileOpenError(probe.nError);
    }
    switch (prefix)
    {
    case MailboxPrefix::None:
        return probe.kind != MailFileKind::Unreadable;
    case MailboxPrefix::FromLine:
        return probe.kind == MailFileKind::Mailbox;
    case MailboxPrefix::FromLineOrHeader:
        return probe.IsMail();
    }
    return false;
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
    // A chosen folder is the source itself; its files are the source class's to judge, and it is no file
    // to check (the check would name it as one that could not be read).
    const bool folderIsSource = HasClientFamily(s) && !s.m_bUseFileList && !s.m_bFileChosen;
    if (folderIsSource)
        s.m_nValidMailbox = 1;

    const auto prefix = MailboxPrefixFor(s);
    if (!s.m_bUseFileList)
    {
        s.m_nSelectedFileCount = 1;
        if (prefix && !folderIsSource && check(s.m_strSelectedPath, *prefix))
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
