// The count of a save's items.
#include "output/SaveCensus.h"

#include "engine/MailFileProbe.h"
#include "engine/MboxSplitter.h"
#include "output/CSavetoAll.h"
#include "platform/InputFolder.h"

#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

constexpr int64_t kNotYet = -2;

// The messages the save's cut of an mbox gives (CSavetoAll::SplitOptions: through a link only for a file
// the user chose), and the one failure it names when the file cannot be opened, cannot be read to its
// end, or holds bytes but no message.
int64_t CountCut(const std::string& path, bool wholeFileWithoutSeparator, bool chosen,
                 const std::atomic<bool>* cancel)
{
    std::error_code ec;
    if (path.empty() || fs::is_directory(path, ec))
        return 0;
    MboxSplitOptions options;
    options.bWholeFileWithoutSeparator = wholeFileWithoutSeparator;
    options.bFollowLink = chosen;
    options.pStop = cancel;
    return CountMailboxItems(path, options);
}

} // namespace

int64_t CountMailFolderItems(const ConversionState& state, const IMailSource& source,
                             const stParentChildRelationShip& record, const std::string& name,
                             const std::atomic<bool>* cancel)
{
    // From the same answer CSavetoAll::CollectMailExtents reads the folder's mails from.
    const NodeMails mails = source.ListNodeMails(record, name, cancel);
    switch (mails.kind)
    {
    case NodeMails::Kind::None:
        return 0;
    case NodeMails::Kind::Mailbox:
    {
        const bool chosen = IsChosenInput(state.m_selection, mails.strPath);
        // As the save takes it (MailboxSinceScan): a place the scan passed over and named, which cannot be
        // opened now either, is named by the scan's line alone.
        if (state.m_scan.m_inputs.setPassedOver.count(mails.strPath))
        {
            int error = 0;
            const int fd = OpenInputFile(mails.strPath, chosen, error);
            if (fd < 0)
                return 0;
            ::close(fd);
        }
        return CountCut(mails.strPath, mails.bWholeFileWithoutSeparator, chosen, cancel);
    }
    case NodeMails::Kind::Listed:
        return int64_t(mails.arrListed.size());
    case NodeMails::Kind::Files:
    {
        // As CSavetoAll::CollectFileExtents takes each file: a file in mbox form as many messages as the
        // save cuts from it, any other one (a message, or the failure that names it).
        int64_t items = mails.strListError.empty() ? 0 : 1;
        for (const MessageFile& file : mails.arrFiles)
            items +=
                file.holds == MessageFile::Holds::Mailbox
                    ? CountCut(file.strPath, false, IsChosenInput(state.m_selection, file.strPath), cancel)
                    : 1;
        return items;
    }
    case NodeMails::Kind::Unread:
        // The scan's own line already names what it passed over there.
        return CSavetoAll::PassedOverIn(state.m_scan.m_inputs, record.strPath) ? 0 : 1;
    }
    return 0;
}

SaveCensus::SaveCensus(size_t folders, std::vector<size_t> onThread, Counter countOnThread)
    : m_arrCounts(folders, kNotYet), m_nPending(folders)
{
    if (!onThread.empty())
        m_thread = std::thread([this, folders = std::move(onThread), count = std::move(countOnThread)]
                               { Run(folders, count); });
}

SaveCensus::~SaveCensus()
{
    m_bCancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void SaveCensus::Run(const std::vector<size_t>& folders, const Counter& count)
{
    for (size_t folder : folders)
    {
        if (m_bCancel)
            return;
        const int64_t items = count(folder, m_bCancel);
        if (m_bCancel)
            return; // a cut short count is no count
        SetCount(folder, items);
    }
}

void SaveCensus::SetCount(size_t folder, int64_t items)
{
    {
        std::lock_guard lock(m_mutex);
        if (folder >= m_arrCounts.size() || m_arrCounts[folder] != kNotYet)
            return;
        m_arrCounts[folder] = items < 0 ? -1 : items;
        m_bUnknown = m_bUnknown || items < 0;
        --m_nPending;
    }
    m_counted.notify_all();
}

int64_t SaveCensus::Total() const
{
    std::lock_guard lock(m_mutex);
    if (m_nPending > 0 || m_bUnknown)
        return -1;
    int64_t total = 0;
    for (int64_t count : m_arrCounts)
        total += count;
    return total;
}

int64_t SaveCensus::WaitFor(size_t folder) const
{
    std::unique_lock lock(m_mutex);
    if (folder >= m_arrCounts.size())
        return -1;
    m_counted.wait(lock, [&] { return m_arrCounts[folder] != kNotYet; });
    return m_arrCounts[folder];
}

} // namespace velquin
