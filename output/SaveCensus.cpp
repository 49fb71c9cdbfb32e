// The count of a save's items.
#include "output/SaveCensus.h"

#include "engine/GmailLabelIndex.h"
#include "engine/MailFileProbe.h"
#include "engine/MboxSplitter.h"
#include "output/CSavetoAll.h"
#include "records/MailClientTable.h"
#include "sources/CClawsMail.h"
#include "sources/CMacLiveMail.h"
#include "sources/COperaMail.h"

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

constexpr int64_t kNotYet = -2;

// The messages the save's cut of an mbox gives (CollectSplitExtents), and the one failure it names when
// the file cannot be opened, cannot be read to its end, or holds bytes but no message.
int64_t CountCut(const std::string& path, bool wholeFileWithoutSeparator, const std::atomic<bool>* cancel)
{
    std::error_code ec;
    if (path.empty() || fs::is_directory(path, ec))
        return 0;
    MboxSplitOptions options;
    options.bWholeFileWithoutSeparator = wholeFileWithoutSeparator;
    options.pStop = cancel;
    return CountMailboxItems(path, options);
}

} // namespace

int64_t CountMailFolderItems(const ConversionState& state, const stParentChildRelationShip& record,
                             const std::string& name, const std::atomic<bool>* cancel)
{
    // Each case as CSavetoAll::CollectMailExtents and its collectors hand the folder's mails out.
    const std::string& path = record.strPath;
    switch (SaveMailFolderLayout(state.m_selection))
    {
    case MailFolderLayout::MbxFolder:
        if (const FolderEmlFiles* entry = state.m_scan.m_lstFolderEmlFiles.FindFolderEmlFiles(path))
            return int64_t(entry->arrFiles.size());
        return CountCut(path, true, cancel);
    case MailFolderLayout::MessageFiles:
    {
        const CClawsMail::MessageFileListing listing =
            CClawsMail::ListMessageFileDetails(record.strText.empty() ? path : record.strText, cancel);
        return int64_t(listing.arrFiles.size()) + (listing.strError.empty() ? 0 : 1);
    }
    case MailFolderLayout::Emlx:
    {
        std::string error;
        const auto files =
            CMacLiveMail::ListEmlxFiles(record.strText.empty() ? path : record.strText, cancel, &error);
        return int64_t(files.size()) + (error.empty() ? 0 : 1);
    }
    case MailFolderLayout::AppleMbox:
    {
        const std::string file = CSavetoAll::AppleMboxDataFile(path);
        if (file.empty())
            return CSavetoAll::PassedOverIn(state.m_scan.m_inputs, path) ? 0 : 1;
        return CountCut(file, true, cancel);
    }
    case MailFolderLayout::OperaFiles:
    {
        // A file in mbox form is as many messages as the save cuts from it.
        int64_t items = 0;
        for (const std::string& file :
             COperaMail::FindFiles(path, KeepsMozillaMailFiles(state.m_selection), cancel).arrMail)
            items += CountMessageFileItems(file, IsChosenInput(state.m_selection, file), cancel);
        return items;
    }
    case MailFolderLayout::Takeout:
    {
        std::error_code ec;
        if (record.strText.empty() && record.nEmpty)
            return 0;
        if (record.strText.empty() && fs::is_regular_file(path, ec))
            return CountCut(path, false, cancel);
        return int64_t(ForEachLabelFolderMessage(state.m_scan.m_labelIndex, MboxFilePath(path), path,
                                                 record.strText.empty() ? name : record.strText,
                                                 [](const FileScanDetail&) {}));
    }
    case MailFolderLayout::Mbox:
        return CountCut(path, false, cancel);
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
