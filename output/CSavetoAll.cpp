// The saving engine object, its collectors and the small helpers the item writers share.
#include "output/CSavetoAll.h"

#include "engine/CollectTreePathNames.h"
#include "engine/GmailLabelIndex.h"
#include "engine/MailFileProbe.h"
#include "engine/MboxSplitter.h"
#include "engine/ScanInputNotes.h"
#include "output/MailboxSinceScan.h"
#include "output/MboxCutAhead.h"
#include "output/OutputNames.h"
#include "output/SaveThreads.h"
#include "platform/CRdoError.h"
#include "platform/InputFolder.h"
#include "platform/MemoryTuning.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <set>
#include <sys/stat.h>
#include <unordered_map>

namespace velquin
{
namespace fs = std::filesystem;

std::string ContainerClassForKind(int kind)
{
    switch (kind)
    {
    case kFolderCalendar:
        return "IPF.Appointment";
    case kFolderContacts:
        return "IPF.Contact";
    case kFolderTasks:
        return "IPF.Task";
    default:
        return "IPF.Note";
    }
}

std::string ExtensionForOutput(int outputType)
{
    switch (outputType)
    {
    case kOutputEml:
        return ".eml";
    case kOutputMsg:
        return ".msg";
    case kOutputRtf:
        return ".rtf";
    case kOutputHtml:
        return ".html";
    case kOutputPdf:
        return ".pdf";
    default:
        return {};
    }
}

std::string OutputKindName(int outputType)
{
    if (outputType == kOutputPst || outputType == kOutputOffice365)
        return "PST";
    std::string name = ExtensionForOutput(outputType);
    if (!name.empty())
        name.erase(0, 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

void ReleaseImportedMessage(std::string& message)
{
    // The mail loop's buffer is kept for reuse up to kLargeMailBytes: beyond it, allocating afresh costs
    // little beside the work on such a mail, and the buffer would sit beside its writing.
    if (message.capacity() > kLargeMailBytes)
        std::string().swap(message);
}

std::string ExtentText(const MessageToSave& extent)
{
    return extent.strSourceFile + " at offset " + std::to_string(extent.nStart) + " (" +
           std::to_string(extent.nLength) + " bytes)";
}

std::string MailText(const MessageToSave& extent, const std::string& subject)
{
    return ExtentText(extent) + ", \"" + subject + "\"";
}

void CountWrittenMail(SaveOutcome& outcome, const MessageToSave& extent, const std::string& subject,
                      const std::vector<ItemRepair>& repairs)
{
    if (repairs.empty())
        outcome.ItemSaved();
    else
        outcome.ItemSaved(MailText(extent, subject), repairs);
}

std::vector<ItemRepair> RepairsOf(const MessageToSave& extent, const MapiMessage& item)
{
    std::vector<ItemRepair> repairs = extent.arrRepairs;
    repairs.insert(repairs.end(), item.RepairNotes().begin(), item.RepairNotes().end());
    return repairs;
}

bool IsEmptyMessage(std::string_view message)
{
    if (message.starts_with("\xEF\xBB\xBF"))
        message.remove_prefix(3);
    // The mbox separator line is no part of the message.
    if (message.starts_with("From "))
    {
        const size_t end = message.find_first_of("\r\n");
        message.remove_prefix(end == std::string_view::npos ? message.size() : end);
    }
    return message.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void StandInForEmptyMessage(MessageToSave& extent, std::string& message)
{
    // A message with neither header nor body is one all the same (a mail reader lists it): it is saved as
    // an empty item, so that the folder holds as many items as the mailbox messages, and the outcome
    // names it.
    if (!IsEmptyMessage(message))
        return;
    extent.arrRepairs.push_back(
        {RepairCode::EmptyMessage, "the message holds no header and no body; saved as an empty item"});
    message.assign("\n"); // an empty header and no body, which the importer reads
}

std::string UnhandledText(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "not enough memory for this mail";
    return std::string("the message could not be handled: ") + e.what();
}

std::string GetTextAfterLastDot(const std::string& text)
{
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

std::string CSavetoAll::SanitizeFileName(const std::string& text)
{
    return SanitizeFileNameKeepingCommas(text);
}

std::string CSavetoAll::GetMboxFilePath(const std::string& path)
{
    return MboxFilePath(path);
}

bool CSavetoAll::PassedOverIn(const ScannedInputs& inputs, const std::string& folder)
{
    return std::any_of(inputs.arrPassedOver.begin(), inputs.arrPassedOver.end(),
                       [&](const PassedOverInput& input)
                       { return fs::path(input.strPath).parent_path() == fs::path(folder); });
}

CSavetoAll::CSavetoAll(ConversionState& state, IFrameServices& frame, FolderTreeModel& tree)
    : CSavetoAll(state, frame, tree, DefaultSaveOperations(state, frame))
{
}

CSavetoAll::CSavetoAll(ConversionState& state, IFrameServices& frame, FolderTreeModel& tree,
                       SaveOperations operations)
    : m_ops(std::move(operations)), m_state(state), m_frame(frame), m_tree(tree)
{
}

CSavetoAll::~CSavetoAll() = default;

// --- collectors ------------------------------------------------------------------------------------

MboxSplitOptions CSavetoAll::SplitOptions(bool wholeFileWithoutSeparator, const std::string& path) const
{
    // The same cut as the folder's listing, so the save finds exactly the messages the grid showed.
    MboxSplitOptions options;
    options.bWholeFileWithoutSeparator = wholeFileWithoutSeparator;
    options.pStop = &m_state.m_job.m_bStopProcess;
    options.bFollowLink = IsChosenInput(m_state.m_selection, path);
    return options;
}

void CSavetoAll::CollectSplitExtents(const std::string& path, bool wholeFileWithoutSeparator)
{
    m_arrExtents.clear();
    m_deferredCut.reset();
    if (path.empty())
        return;
    auto since = std::make_shared<MailboxSinceScan>(m_state.m_scan.m_inputs, path,
                                                    IsChosenInput(m_state.m_selection, path));
    switch (since->Decision())
    {
    case MailboxSinceScan::Verdict::NoMailbox:
        return; // a folder node that only holds other folders has no mailbox of its own
    case MailboxSinceScan::Verdict::Lost:
        m_state.m_outcome.m_saveOutcome.ItemsFailed(since->LostText(), since->LostItems());
        return;
    case MailboxSinceScan::Verdict::Cut:
        break;
    }
    if (m_bDeferCut)
    {
        m_deferredCut = DeferredCut{path, wholeFileWithoutSeparator, std::move(since)};
        return;
    }
    AppendCutExtents(path, wholeFileWithoutSeparator, since.get());
}

void CSavetoAll::AppendCutExtents(const std::string& path, bool wholeFileWithoutSeparator,
                                  MailboxSinceScan* since)
{
    MboxCutAhead cut(path, SplitOptions(wholeFileWithoutSeparator, path), MboxCutAhead::Where::Inline);
    MessageToSave extent;
    while (cut.Next(extent))
        if (!since || since->Take(extent))
            m_arrExtents.push_back(std::move(extent));
    NoteCutEnd(path, cut.Ended());
    if (since && CutRanToEnd(cut.Ended()))
        for (MessageToSave& lost : since->Missing())
            m_arrExtents.push_back(std::move(lost));
}

bool CSavetoAll::CutRanToEnd(const MboxCutAhead::End& end)
{
    return end.error.code == MboxSplitter::ErrorCode::None && !end.bStopped;
}

void CSavetoAll::NoteCutEnd(const std::string& path, const MboxCutAhead::End& end)
{
    const MboxSplitter::Error& error = end.error;
    // Bytes without a single message start are no mail anyone can list, but they are not nothing.
    if (error.code == MboxSplitter::ErrorCode::None && !end.bStopped && end.nExtents == 0 &&
        end.nBytesRead > 0)
        m_state.m_outcome.m_saveOutcome.ItemsFailed(
            "no message: " + path + ": no line in its " + std::to_string(end.nBytesRead) +
            " bytes starts a message (a From_ line); nothing of it was saved");
    if (error.code == MboxSplitter::ErrorCode::OpenFailed)
        m_state.m_outcome.m_saveOutcome.ItemsFailed("open failed: " + path +
                                                    ": mailbox could not be opened (" +
                                                    InputFileOpenError(error.nErrno) + ")");
    else if (error.code == MboxSplitter::ErrorCode::ReadFailed)
        m_state.m_outcome.m_saveOutcome.ItemsFailed(
            "read failed: " + path + " at offset " + std::to_string(error.nOffset) + " (" +
            std::strerror(error.nErrno) + "): the rest of the mailbox was not saved");
    m_state.m_job.m_strProgressItem.clear();
}

void CSavetoAll::CollectFileExtents(const std::vector<MessageFile>& files)
{
    m_arrExtents.clear();
    for (const MessageFile& file : files)
        switch (file.holds)
        {
        case MessageFile::Holds::Failed:
            // One unreadable file is one lost message, not the end of the folder.
            m_state.m_outcome.m_saveOutcome.ItemsFailed(file.strFailure);
            break;
        case MessageFile::Holds::Message:
        case MessageFile::Holds::Wrapped:
            m_arrExtents.push_back({.nLength = file.nLength,
                                    .nStart = file.nStart,
                                    .strSourceFile = file.strPath,
                                    .bWrapped = file.holds == MessageFile::Holds::Wrapped});
            break;
        case MessageFile::Holds::Mailbox:
            AppendCutExtents(file.strPath, false, nullptr);
            break;
        }
}

} // namespace velquin

namespace velquin
{

// --- shared steps of the savers ----------------------------------------------------------------------

bool CSavetoAll::CollectPathParts(TreeItem item, const stParentChildRelationShip& record, std::string& name)
{
    m_state.m_output.m_arrPathParts.clear();
    name = record.strName;
    if (name.empty())
        return false;
    if (!m_state.m_selection.m_bFileChosen && !m_state.m_selection.m_bUseFileList)
        CollectTreePathNames(m_state, m_tree, item);
    else
    {
        // Chosen files: each file's folder is one top-level output folder named after the file.
        name = fs::path(record.strName).filename().string();
        m_state.m_output.m_arrPathParts.push_back(name);
    }
    // The scan root itself has no path below the root: it stands for the whole scan, not a folder.
    return !name.empty() && !m_state.m_output.m_arrPathParts.empty();
}

std::optional<CSavetoAll::ItemFolderReader> CSavetoAll::ItemFolderReaderFor(int kind)
{
    if (kind != kFolderCalendar && kind != kFolderContacts && kind != kFolderTasks)
        return std::nullopt;
    if (m_pSource && m_pSource->SavesNodeKind(kind))
        return [this](const stParentChildRelationShip& folder, NodeItemSink& sink)
        { m_pSource->ReadNodeItems(folder, sink); };
    return ItemFolderReader();
}

void CSavetoAll::SaveItemFolder(const stParentChildRelationShip& record, const std::string& name,
                                const ItemFolderReader& reader, FolderOnFirstItem::Maker make)
{
    // The folder is made at the first item: a source that cannot be read leaves no empty folder behind,
    // only its failure line. One read whole that holds nothing keeps its folder, as an empty mailbox does.
    SaveOutcome& outcome = m_state.m_outcome.m_saveOutcome;
    const int64_t failedBefore = outcome.nFailed;
    FolderOnFirstItem folder(name, ContainerClassForKind(record.nKind), std::move(make));
    NodeItemWriter writer(*this, folder);
    reader(record, writer);
    if (!folder.Made() && outcome.nFailed == failedBefore && !m_state.m_job.m_bStopProcess && !folder.Make())
        outcome.ItemsFailed(name + ": " + folder.Error());
}

void CSavetoAll::CollectMailExtents(const stParentChildRelationShip& record, const std::string& name)
{
    m_arrExtents.clear();
    m_deferredCut.reset();
    NodeMails mails = MailSource().ListNodeMails(record, name, &m_state.m_job.m_bStopProcess);
    switch (mails.kind)
    {
    case NodeMails::Kind::None:
        break;
    case NodeMails::Kind::Mailbox:
        CollectSplitExtents(mails.strPath, mails.bWholeFileWithoutSeparator);
        break;
    case NodeMails::Kind::Listed:
        for (const FileScanDetail& extent : mails.arrListed)
            m_arrExtents.push_back({.nLength = extent.nLength,
                                    .nStart = extent.nStart,
                                    .strLabel = extent.strLabel,
                                    .strSourceFile = mails.strPath});
        break;
    case NodeMails::Kind::Files:
        CollectFileExtents(mails.arrFiles);
        // How many messages a folder that could not be listed holds cannot be known: it is one loss.
        if (!mails.strListError.empty())
            m_state.m_outcome.m_saveOutcome.ItemsFailed(
                "list failed: " + mails.strFolder + ": the folder could not be listed (" +
                mails.strListError + "); the messages in it were not saved");
        break;
    case NodeMails::Kind::Unread:
        // What the scan could not read there is named by the scan's own line, once.
        if (!PassedOverIn(m_state.m_scan.m_inputs, record.strPath))
            m_state.m_outcome.m_saveOutcome.ItemsFailed(mails.strFailure);
        break;
    }
}

IMailSource& CSavetoAll::MailSource() const
{
    // Without a source of its own, a mail node is the one mailbox file at its path.
    static IMailSource mailboxes;
    return m_pSource ? *m_pSource : mailboxes;
}

void CSavetoAll::SaveCollectedMails(const MailSaver& save, const std::function<void()>& settle,
                                    const std::function<void(const MessageToSave& extent)>& beforeRead)
{
    // One buffer for every message of the folder: a fresh one per message of a few MB costs a zero fill
    // and a page fault per page each time, as much as the copy out of the mailbox itself.
    std::string message;
    for (size_t n = 0; n < m_arrExtents.size(); ++n)
    {
        if (!GoesOn())
            break;
        MessageToSave& extent = m_arrExtents[n];
        if (beforeRead)
            beforeRead(extent);
        if (const std::string unread = ExtractMail(extent, message); !unread.empty())
        {
            if (settle)
                settle();
            RecordFailure(extent, unread);
            continue;
        }
        StandInForEmptyMessage(extent, message);
        try
        {
            const bool filtered = m_ops.filteredOut && m_ops.filteredOut(message);
            UpdateProgressThrottled();
            if (filtered)
            {
                m_state.m_outcome.m_saveOutcome.ItemFiltered();
                continue;
            }
            save(extent, message, n);
        }
        catch (const std::exception& e)
        {
            // One mail that cannot be handled (too big for the memory left, most likely) is that mail
            // lost, not the rest of the save; its bytes are given back before the next one.
            std::string().swap(message);
            if (settle)
                settle();
            RecordFailure(extent, UnhandledText(e));
        }
    }
    m_arrExtents.clear();
}

std::string CSavetoAll::ExtractMail(MessageToSave& extent, std::string& message) const
{
    if (!extent.strUnreadable.empty())
    {
        message.clear();
        return extent.strUnreadable;
    }
    if (extent.bWrapped)
        return MailSource().ReadWrappedMessage(extent.strSourceFile, message, extent.arrRepairs);
    // A message file of no bytes: nothing to read, and nothing that failed.
    if (extent.nLength == 0 && extent.nStart == 0)
    {
        message.clear();
        return {};
    }
    return m_ops.extract ? m_ops.extract(extent.strSourceFile, extent.nStart, extent.nLength, message)
                         : "the message could not be read";
}

void CSavetoAll::NamePassedOver(TreeItem item)
{
    const std::vector<PassedOverInput>& passed = m_state.m_scan.m_inputs.arrPassedOver;
    if (passed.empty())
        return;
    if (!m_passedOverByFolder)
    {
        // The node of each place the tree knows: a node's own path and text, and the folders the scan
        // merged into a node (a profile's "X.sbd" into X).
        const TreeItem root = m_state.m_scan.m_hScanRootItem;
        std::unordered_map<std::string, TreeItem> nodes;
        const auto add = [&](const std::string& path, TreeItem node)
        {
            if (!path.empty() && node != 0 && node != root)
                nodes.emplace(path, node);
        };
        for (TreeItem node : m_tree.Walk(root))
            if (const auto found = m_tree.GetNode(node))
                add(found->data.strPath, node), add(found->data.strText, node);
        for (const stParentChildRelationShip& relation : m_state.m_scan.m_arrRelations)
            if (m_tree.Exists(relation.hItem))
                add(relation.strPath, relation.hItem), add(relation.strText, relation.hItem);
        auto& byFolder = m_passedOverByFolder.emplace();
        for (size_t i = 0; i < passed.size(); ++i)
        {
            TreeItem owner = root;
            for (fs::path at = passed[i].strPath; !at.empty(); at = at.parent_path())
            {
                if (const auto found = nodes.find(at.string()); found != nodes.end())
                {
                    owner = found->second;
                    break;
                }
                if (at == at.parent_path())
                    break;
            }
            byFolder[owner].push_back(i);
        }
    }
    if (const auto found = m_passedOverByFolder->find(item); found != m_passedOverByFolder->end())
        for (size_t i : found->second)
            m_state.m_outcome.m_saveOutcome.ItemsFailed(PassedOverText(passed[i]));
}

void CSavetoAll::RecordFailure(const MessageToSave& extent, const std::string& why)
{
    m_state.m_outcome.m_saveOutcome.ItemsFailed(ExtentText(extent) + ": " + why);
}

void CSavetoAll::RecordUnsupportedFolder(const stParentChildRelationShip& record, const std::string& name,
                                         const std::string& why, int64_t items)
{
    if (items == 0)
        return; // nothing of it is left out
    const char* kind = record.nKind == kFolderCalendar   ? "calendar"
                       : record.nKind == kFolderContacts ? "address book"
                       : record.nKind == kFolderTasks    ? "task list"
                                                         : "folder";
    const std::string count = items < 0 ? std::string("its items could not be counted")
                                        : std::to_string(items) + (items == 1 ? " item" : " items");
    m_state.m_outcome.m_saveOutcome.ItemsUnsupported(std::string(kind) + " \"" + name + "\" (" +
                                                         record.strPath + "): " + count + ": " + why,
                                                     items < 0 ? 1 : items);
}

std::string CSavetoAll::FolderErrorText() const
{
    return m_strFolderError.empty() ? std::string() : ": " + m_strFolderError;
}

void CSavetoAll::RecordFolderFailure(const std::string& folder, const std::string& why)
{
    if (m_arrExtents.empty())
        return;
    m_state.m_outcome.m_saveOutcome.ItemsFailed(folder + ": " + std::to_string(m_arrExtents.size()) +
                                                    " messages not saved: " + why,
                                                int64_t(m_arrExtents.size()));
}

unsigned CSavetoAll::WorkerThreads() const
{
    return m_nWriterThreads ? m_nWriterThreads : SaveThreadCount(m_state.m_output);
}

void CSavetoAll::UpdateProgressThrottled()
{
    // Every step of the save passes here: while the Stop question is open, it waits here.
    WaitWhilePaused();
    if (!m_progressThrottle.Due())
        return;
    m_state.m_job.m_nSaveItemsDone = m_state.m_outcome.m_saveOutcome.Handled();
    m_state.m_job.m_nSaveItemsTotal = m_pCensus ? m_pCensus->Total() : -1;
    m_frame.UpdateProgress();
}

void CSavetoAll::WaitWhilePaused() const
{
    m_state.m_job.m_pause.WaitWhilePaused();
}

bool CSavetoAll::GoesOn() const
{
    WaitWhilePaused();
    return !m_state.m_job.m_bStopProcess && !m_state.m_outcome.m_saveOutcome.bEndedOnError;
}

// --- the count of the save's items -------------------------------------------------------------------

int64_t CSavetoAll::CountItemFolder(const stParentChildRelationShip& record)
{
    if (m_pSource && m_pSource->SavesNodeKind(record.nKind))
        return m_pSource->CountNodeItems(record);
    return -1;
}

void CSavetoAll::BeginCensus(const std::vector<TreeItem>& ticked)
{
    m_arrTallies.assign(ticked.size(), FolderTally{});
    m_state.m_job.m_nSaveItemsDone = m_state.m_outcome.m_saveOutcome.Handled();
    m_state.m_job.m_nSaveItemsTotal = -1;
    // The records as the walk will have them, copied for the census's thread.
    std::vector<std::pair<stParentChildRelationShip, std::string>> mail(ticked.size());
    std::vector<size_t> onThread;
    std::vector<std::pair<size_t, int64_t>> counted;
    for (size_t i = 0; i < ticked.size(); ++i)
    {
        const auto node = m_tree.GetNode(ticked[i]);
        // The scan root stands for the whole scan and a node without a name is passed over: no items.
        if (!node || node->data.strName.empty() || ticked[i] == m_state.m_scan.m_hScanRootItem)
        {
            counted.emplace_back(i, 0);
            continue;
        }
        const stParentChildRelationShip& record = node->data;
        if (record.nKind == kFolderMail)
        {
            const bool chosenFiles = m_state.m_selection.m_bFileChosen || m_state.m_selection.m_bUseFileList;
            mail[i] = {record, chosenFiles ? fs::path(record.strName).filename().string() : record.strName};
            onThread.push_back(i);
        }
        else
            counted.emplace_back(i, record.nKind == 0 ? 0 : CountItemFolder(record));
    }
    m_pCensus = std::make_unique<SaveCensus>(
        ticked.size(), std::move(onThread),
        [this, mail = std::move(mail)](size_t folder, const std::atomic<bool>& cancel) {
            return CountMailFolderItems(m_state, MailSource(), mail[folder].first, mail[folder].second,
                                        &cancel);
        });
    for (const auto& [folder, items] : counted)
        m_pCensus->SetCount(folder, items);
}

void CSavetoAll::BeginFolder(size_t index)
{
    m_nFolder = index;
    m_nHandledAtFolderStart = m_state.m_outcome.m_saveOutcome.Handled();
}

void CSavetoAll::EndFolder()
{
    if (m_nFolder >= m_arrTallies.size())
        return;
    FolderTally& tally = m_arrTallies[m_nFolder];
    tally.nHandled = m_state.m_outcome.m_saveOutcome.Handled() - m_nHandledAtFolderStart;
    tally.bCut = m_state.m_job.m_bStopProcess || m_state.m_outcome.m_saveOutcome.bEndedOnError;
}

void CSavetoAll::EndCensus()
{
    SaveOutcome& outcome = m_state.m_outcome.m_saveOutcome;
    m_state.m_job.m_nSaveItemsDone = outcome.Handled();
    const bool stopped = m_state.m_job.m_bStopProcess;
    if (m_pCensus && (stopped || outcome.bEndedOnError))
    {
        // A folder left whole owes nothing, whatever its count says; one cut short owes what it did not
        // hand out, and one never entered all it holds.
        int64_t notReached = 0;
        bool unentered = false;
        for (size_t i = 0; i < m_arrTallies.size(); ++i)
        {
            const FolderTally& tally = m_arrTallies[i];
            if (tally.nHandled >= 0 && !tally.bCut)
                continue;
            const int64_t items = m_pCensus->WaitFor(i);
            if (items <= 0)
                continue;
            if (tally.nHandled < 0)
                unentered = true;
            notReached += std::max<int64_t>(0, items - std::max<int64_t>(tally.nHandled, 0));
        }
        outcome.nNotReached = notReached;
        outcome.bStopped = stopped && (notReached > 0 || unentered);
    }
    m_state.m_job.m_nSaveItemsTotal = m_pCensus ? m_pCensus->Total() : -1;
    m_pCensus.reset();
}

std::vector<TreeItem> CSavetoAll::TickedSaveFolders() const
{
    std::vector<TreeItem> ticked;
    for (TreeItem item : m_state.m_output.m_arrSaveFolders)
        if (item != 0 && m_tree.Exists(item) && m_tree.GetCheck(item) != CheckState::Unchecked)
            ticked.push_back(item);
    return ticked;
}

void CSavetoAll::ClearHandledChecks(const std::vector<TreeItem>& ticked, const std::vector<TreeItem>& handled)
{
    const std::set<TreeItem> done(handled.begin(), handled.end());
    std::set<TreeItem> abovepending; // ancestors of ticked folders that were not reached
    for (TreeItem item : ticked)
        if (!done.count(item))
            for (TreeItem a = m_tree.GetParent(item); a != 0 && abovepending.insert(a).second;
                 a = m_tree.GetParent(a))
                ;
    for (TreeItem item : handled)
        if (!abovepending.count(item))
            m_tree.SetCheck(item, CheckState::Unchecked);
}

} // namespace velquin
