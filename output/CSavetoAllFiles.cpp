// The file save: one EML, MSG, RTF, HTML or PDF file per mail, and for MSG one .msg per contact, list,
// appointment and task, in a folder tree under the output folder that repeats the mailbox's.
#include "output/CSavetoAll.h"

#include "output/MsgFileFolder.h"
#include "output/OutputNames.h"
#include "output/ParallelItemWriter.h"
#include "output/PdfWriter.h"
#include "platform/CRdoError.h"
#include "platform/FolderChain.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <optional>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// A tree text or label as one safe path component: no separators, no "." or "..", at most 255 bytes.
std::string SafeFolderPart(const std::string& part)
{
    return std::string(Utf8PrefixBytes(SanitizeFileName(part), kMaxComponentBytes));
}

// The attachment names of an item for the PDF header, each followed by ";".
std::string AttachmentNameList(const MapiMessage& item)
{
    std::string names;
    for (const MapiAttachment& attachment : item.Attachments())
    {
        std::string name = attachment.props.GetText(PR_ATTACH_LONG_FILENAME);
        if (name.empty())
            name = attachment.props.GetText(PR_ATTACH_FILENAME);
        if (name.empty())
            name = attachment.props.GetText(PR_DISPLAY_NAME);
        if (!name.empty())
            names += name + ";";
    }
    return names;
}

} // namespace

void CSavetoAll::SaveAsFiles()
{
    m_state.m_job.m_nProgressPhase = 3;
    m_arrExtents.clear();
    m_state.m_output.m_arrPathParts.clear();
    if (ExtensionForOutput(m_state.m_output.m_nOutputType).empty())
        return;

    const std::vector<TreeItem> ticked = TickedSaveFolders();
    BeginCensus(ticked);
    std::vector<TreeItem> handled;
    OutputFolderChain chain(m_state.m_output.m_strOutputFolder);
    for (size_t i = 0; i < ticked.size(); ++i)
    {
        if (!GoesOn())
            break;
        const TreeItem item = ticked[i];
        handled.push_back(item);
        NamePassedOver(item);
        BeginFolder(i);
        SaveFolderAsFiles(item, chain);
        EndFolder();
    }
    EndCensus();
    ClearHandledChecks(ticked, handled);
}

void CSavetoAll::SaveFolderAsFiles(TreeItem item, OutputFolderChain& chain)
{
    const auto node = m_tree.GetNode(item);
    if (!node)
        return;
    stParentChildRelationShip record = node->data;
    std::string name;
    if (!CollectPathParts(item, record, name))
        return;
    if (record.nKind != kFolderMail)
    {
        SaveItemFolderAsMsgFiles(record, name, chain);
        return;
    }
    m_state.m_job.m_strProgressFolder = name;
    m_frame.UpdateProgress();

    CollectMailExtents(record, name);
    fs::path folder;
    if (std::string error = chain.Enter(OutputFolderParts(), folder); !error.empty())
    {
        RecordFolderFailure(folder.string(), error);
        m_arrExtents.clear();
        return;
    }
    SaveMailsAsFiles(folder);
}

std::vector<std::string> CSavetoAll::OutputFolderParts() const
{
    std::vector<std::string> parts;
    for (auto part = m_state.m_output.m_arrPathParts.rbegin(); part != m_state.m_output.m_arrPathParts.rend();
         ++part)
        if (!part->empty())
            parts.push_back(SafeFolderPart(*part));
    return parts;
}

void CSavetoAll::SaveItemFolderAsMsgFiles(const stParentChildRelationShip& record, const std::string& name,
                                          OutputFolderChain& chain)
{
    const std::optional<ItemFolderReader> reader = ItemFolderReaderFor(record.nKind);
    if (!reader)
        return; // a node of no kind holds nothing of its own
    // An address book, a calendar or a task list becomes one .msg per item, the same item a store gets;
    // the other file kinds have no form for them, and the save names each one it left with its items.
    const int64_t items = m_pCensus ? m_pCensus->WaitFor(m_nFolder) : CountItemFolder(record);
    if (m_state.m_output.m_nOutputType != kOutputMsg)
    {
        const char* what = record.nKind == kFolderContacts   ? "address books"
                           : record.nKind == kFolderCalendar ? "calendars"
                                                             : "task lists";
        RecordUnsupportedFolder(record, name,
                                OutputKindName(m_state.m_output.m_nOutputType) + " files hold mail only; " +
                                    what + " are saved into a PST or as MSG files",
                                items);
        return;
    }
    if (!*reader)
    {
        RecordUnsupportedFolder(record, name, "it cannot be saved yet", items);
        return;
    }
    m_state.m_job.m_strProgressFolder = name;
    m_frame.UpdateProgress();
    const std::vector<std::string> parts = OutputFolderParts();
    std::optional<MsgFileFolder> output;
    SaveItemFolder(record, name, *reader,
                   [&](std::string& error) -> IMessageFolder*
                   {
                       fs::path folder;
                       error = chain.Enter(parts, folder);
                       if (!error.empty())
                           return nullptr;
                       return &output.emplace(folder, name, &m_nameCounters);
                   });
    // A full disk ends the save after this folder's reader is done, as it ends it at a mail.
    if (output && !output->OutOfRoom().empty())
        m_state.m_outcome.m_saveOutcome.EndOnError(output->OutOfRoom());
}

void CSavetoAll::SaveMailsAsFiles(const fs::path& folder)
{
    const MailFileWork write = MailFileWorkOfOutput();
    const unsigned threads = WorkerThreads();
    if (threads == 1)
        SaveMailFilesHere(folder, write);
    else
        SaveMailFilesOnWriters(folder, write, threads);
}

CSavetoAll::MailFileWork CSavetoAll::MailFileWorkOfOutput()
{
    SaveOperations ops = m_ops;
    const int outputType = m_state.m_output.m_nOutputType;
    // Mail whose import can come out short is completed by its own source before it is written.
    const IMailSource* repairer = m_pSource && m_pSource->RepairsImportedMail() ? m_pSource : nullptr;
    if (outputType == kOutputPdf)
    {
        ops.render = nullptr; // drawn straight into its file
        ops.saveAs = [this](const MapiMessage& item, const std::string&, const fs::path& path, int)
        { WritePdf(item, path); };
    }
    return [this, ops = std::move(ops), outputType, repairer](ItemWriteJob& job, ItemNamingTurn& turn)
    { return WriteMailFile(ops, outputType, repairer, job, turn, &m_nameCounters); };
}

void CSavetoAll::SaveMailFilesHere(const fs::path& folder, const MailFileWork& write)
{
    SaveCollectedMails(
        [&](const MessageToSave& extent, std::string& message, size_t number)
        {
            m_state.m_job.m_strProgressItem = std::to_string(number);
            ItemWriteJob job{extent, {}, number, folder};
            job.message.swap(message);
            ItemNamingTurn turn; // without a writer: always free, a deferred naming runs at once
            ItemWriteResult result = write(job, turn);
            message.swap(job.message); // the loop's buffer back, for the next mail
            DeliverMailFileResult(result);
        });
}

void CSavetoAll::SaveMailFilesOnWriters(const fs::path& folder, const MailFileWork& write, unsigned threads)
{
    ParallelItemWriter writer(threads, write, &m_state.m_job.m_bStopProcess, &m_state.m_job.m_pause);
    const auto deliver = [&](std::vector<ItemWriteResult> results)
    {
        for (ItemWriteResult& result : results)
            DeliverMailFileResult(result);
    };
    SaveCollectedMails(
        [&](const MessageToSave& extent, std::string& message, size_t number)
        {
            // The job takes the bytes; the loop reads the next mail into a fresh string.
            ItemWriteJob job{extent, {}, number, folder};
            job.message.swap(message);
            writer.Submit(std::move(job));
            deliver(writer.TakeReady());
        },
        // A mail that could not be read is logged after the mails before it.
        [&] { deliver(writer.Finish()); },
        // A big mail is read only once the ones in flight leave room for it.
        [&](const MessageToSave& extent)
        { writer.WaitForRoom(size_t(std::max<int64_t>(extent.nLength, 0))); });
    deliver(writer.Finish());
}

void CSavetoAll::WritePdf(const MapiMessage& item, const fs::path& path)
{
    PdfMailHeader header;
    header.m_strTo = item.Props().GetText(PR_DISPLAY_TO);
    header.m_strSubject = item.Subject();
    header.m_strAttachments = AttachmentNameList(item);
    // A layout of its own: mails are drawn on several writer threads at once. The body as the item
    // holds it: a copy would cost a long mail's size once more.
    PdfLayout layout;
    layout.m_pStop = &m_state.m_job.m_bStopProcess;
    const PdfWriteResult result = WritePdfFile(layout, header, item.BodyView(), path);
    if (!result)
        throw CRdoError(CRdoError::Code::WriteFailed, "SaveAs", result.m_strMessage, result.m_nSystemError);
}

void CSavetoAll::DeliverMailFileResult(ItemWriteResult& result)
{
    if (result.status == ItemWriteResult::Status::Abandoned)
        return;
    if (!result.strSubject.empty())
        m_state.m_job.m_strProgressItem = result.strSubject;
    if (!result.strFileName.empty())
        m_state.m_output.m_strItemFileName = result.strFileName;
    UpdateProgressThrottled();
    if (result.status == ItemWriteResult::Status::Failed)
    {
        RecordFailure(result.extent, result.strFailure);
        // A full disk fails every file after this one as well: the save ends here, as a store save
        // ends on a store that cannot be written, and names what it did not reach.
        if (result.bEndsSave)
            m_state.m_outcome.m_saveOutcome.EndOnError(result.strFailure);
    }
    else
    {
        SaveOutcome& outcome = m_state.m_outcome.m_saveOutcome;
        outcome.nAttachmentsBeside += result.nAttachmentsBeside;
        outcome.nAttachmentsNotKept += result.nAttachmentsNotKept;
        CountWrittenMail(outcome, result.extent, result.strSubject, result.arrRepairs);
    }
}

} // namespace velquin
