// The mailbox file search and its thread.
#include "scan/CFindThread.h"

#include "engine/MailFileProbe.h"
#include "frame/FormatFileSize.h"
#include "platform/InputFolder.h"
#include "state/MailClientTable.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace velquin
{
namespace
{

// The masks were matched without regard to case where these files come from, so "Inbox.MBX" and
// "inbox.mbx" are both mailboxes.
bool EndsWithNoCase(const std::string& name, const std::string& suffix)
{
    if (name.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

bool NameMatches(FindMask mask, const std::string& name)
{
    switch (mask)
    {
    case FindMask::Mbx:
        return EndsWithNoCase(name, ".mbx");
    case FindMask::Mbox:
        return EndsWithNoCase(name, ".mbox");
    case FindMask::NoExtensionMbox:
        // A mailbox of these clients has no extension, so index files such as Inbox.msf are passed over.
        return name.find('.') == std::string::npos;
    case FindMask::None:
        break;
    }
    return false;
}

bool IsStopped(const FindSearchContext& context)
{
    return context.m_pStop && context.m_pStop->load();
}

// The folder's entries in name order, each by its own type; empty when the folder cannot be read.
std::vector<InputEntry> SortedEntries(const fs::path& folder)
{
    std::vector<InputEntry> entries = ListInputFolder(folder);
    std::sort(entries.begin(), entries.end(),
              [](const InputEntry& a, const InputEntry& b) { return a.strName < b.strName; });
    return entries;
}

bool IsHidden(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

bool AlreadyListed(const SourceSelection& state, const std::string& path)
{
    return std::any_of(state.m_arrFindFiles.begin(), state.m_arrFindFiles.end(),
                       [&](const FindFiledetails& f) { return f.strPath == path; });
}

} // namespace

void SearchMailboxFiles(SourceSelection& state, FindSearchContext& context, const fs::path& folder)
{
    const FindMask mask = FindFileMask(state);
    if (mask == FindMask::None)
        return;
    const auto entries = SortedEntries(folder);

    for (const auto& entry : entries)
    {
        const std::string& name = entry.strName;
        if (IsHidden(name) || !NameMatches(mask, name))
            continue;
        const std::string path = (folder / name).string();
        // A link named like a mailbox is never followed: what it leads to is not in the chosen folder.
        if (entry.nKind == InputEntryKind::Link)
        {
            context.m_arrLinksPassedOver.push_back(path);
            continue;
        }
        // Anything else that is not a regular file (a folder, a FIFO, a socket, a device) is not a
        // mailbox file.
        if (entry.nKind != InputEntryKind::File)
            continue;
        if (IsStopped(context))
            return;
        if (AlreadyListed(state, path))
        {
            context.m_bAlreadyListed = true;
            continue;
        }
        if (mask == FindMask::NoExtensionMbox && !IsMboxFileContent(state, path, false))
            continue;
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (ec)
            continue;
        state.m_arrFindFiles.push_back({path, FormatSizeText(size)});
        ++context.m_nFoundFiles;
    }

    for (const auto& entry : entries)
    {
        if (IsStopped(context))
            return;
        if (IsHidden(entry.strName) || entry.nKind != InputEntryKind::Folder)
            continue;
        SearchMailboxFiles(state, context, folder / entry.strName);
    }
}

CFindThread::CFindThread(SourceSelection& selection, IFrameServices& frame)
    : m_selection(selection), m_frame(frame)
{
}

CFindThread::~CFindThread()
{
    RequestStop();
    Join();
}

void CFindThread::Start()
{
    if (m_thread.joinable())
        return;
    m_bStopFind = false;
    m_thread = std::thread([this] { Run(); });
}

void CFindThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CFindThread::Run()
{
    FindSearchContext context;
    context.m_pStop = &m_bStopFind;
    SearchMailboxFiles(m_selection, context, m_strFolder);
    for (const std::string& link : context.m_arrLinksPassedOver)
        m_frame.AddLogWarning(LinkPassedOverText(link));
    m_frame.FindFilesDone(context.m_nFoundFiles, context.m_bAlreadyListed);
}

} // namespace velquin
