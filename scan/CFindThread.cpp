// The mailbox file search and its thread.
#include "scan/CFindThread.h"

#include "frame/FormatFileSize.h"
#include "profile/CProfileReader.h"
#include "records/MailClientTable.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace velquin
{
namespace
{

enum class FindMask
{
    None,
    Mbx,            // "*.MBX"
    Mbox,           // "*.mbox"
    NoExtensionMbox // "*.*", then no '.' in the name and the mbox content test
};

FindMask MaskFor(const SourceSelection& s)
{
    switch (ChosenStoreKind(s))
    {
    case MailStoreKind::Mbx:
        return FindMask::Mbx;
    case MailStoreKind::MacMbox:
    case MailStoreKind::GoogleTakeout:
        return FindMask::Mbox;
    case MailStoreKind::MozillaProfile:
    case MailStoreKind::Evolution:
        return FindMask::NoExtensionMbox;
    default:
        return FindMask::None;
    }
}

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

// The folder's entries in name order; empty when the folder cannot be read.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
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
    const FindMask mask = MaskFor(state);
    if (mask == FindMask::None)
        return;
    const auto entries = SortedEntries(folder);

    for (const auto& entry : entries)
    {
        const std::string name = entry.path().filename().string();
        if (IsHidden(name) || !NameMatches(mask, name))
            continue;
        std::error_code ec;
        // A link to a regular file is a file like any other; anything else that is not a regular file
        // (a folder, a FIFO, a socket, a device, a dangling link) is not a mailbox file.
        if (!entry.is_regular_file(ec))
            continue;
        if (IsStopped(context))
            return;
        const std::string path = entry.path().string();
        if (AlreadyListed(state, path))
        {
            context.m_bAlreadyListed = true;
            continue;
        }
        if (mask == FindMask::NoExtensionMbox && !IsMboxFileContent(state, path, false))
            continue;
        const auto size = entry.file_size(ec);
        if (ec)
            continue;
        state.m_arrFindFiles.push_back({path, FormatSizeText(size)});
        ++context.m_nFoundFiles;
    }

    for (const auto& entry : entries)
    {
        if (IsStopped(context))
            return;
        const std::string name = entry.path().filename().string();
        std::error_code ec;
        // The link's own type, not its target's: a link to a folder is never walked into.
        if (IsHidden(name) || !entry.is_directory(ec) || entry.is_symlink(ec))
            continue;
        SearchMailboxFiles(state, context, entry.path());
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
    m_frame.FindFilesDone(context.m_nFoundFiles, context.m_bAlreadyListed);
}

} // namespace velquin
