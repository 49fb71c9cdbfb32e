// The store save: every ticked folder into a store folder of the same path, mails imported one by one,
// the other folder kinds handed to their readers, and the PST split by size.
#include "output/CSavetoAll.h"

#include "engine/PstSizeLimit.h"
#include "mapi/PropTags.h"
#include "output/SavePipeline.h"
#include "platform/CRdoError.h"

#include <new>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// The size of a PST part is tested every this many mails, since the test reads the file.
constexpr int kSplitCheckInterval = 500;

// Builds the values an import leaves to be built on first read (the compressed RTF body, a plain body
// made from HTML), so that the work is done here, on a worker, and not by the one thread writing the
// store. A value that fails to build is left for the writer, which meets the failure as before.
void BuildDeferredValues(const MapiMessage& item)
{
    const auto build = [](const PropertyBag& bag)
    {
        for (const auto& [id, value] : bag.Items())
        {
            try
            {
                (void)value.Raw();
            }
            catch (const std::exception&)
            {
            }
        }
    };
    build(item.Props());
    for (const MapiRecipient& recipient : item.Recipients())
        build(recipient.props);
    for (const MapiAttachment& attachment : item.Attachments())
    {
        build(attachment.props);
        if (attachment.embedded)
            BuildDeferredValues(*attachment.embedded);
    }
}

} // namespace

void CSavetoAll::SaveToStore()
{
    m_state.m_output.m_arrPathParts.clear();
    m_state.m_job.m_nProgressPhase = 3;
    m_arrExtents.clear();
    m_state.m_output.m_nSplitCheckStep = 1;
    m_state.m_output.m_nSavedItemCount = 0;
    if (!m_pStore || !m_rdoRootFolder)
    {
        m_state.m_outcome.m_saveOutcome.EndOnError("no store is open: " + m_state.m_output.m_strTargetPst);
        return;
    }
    m_storeMark = m_state.m_outcome.m_saveOutcome.MarkNow();

    const std::vector<TreeItem> ticked = TickedSaveFolders();
    BeginCensus(ticked);
    std::vector<TreeItem> handled;
    for (size_t i = 0; i < ticked.size(); ++i)
    {
        if (!GoesOn())
            break;
        const TreeItem item = ticked[i];
        handled.push_back(item);
        NamePassedOver(item);
        BeginFolder(i);
        SaveFolderToStore(item);
        EndFolder();
    }
    EndCensus();
    m_nSaveFolderKind = 0;
    ClearHandledChecks(ticked, handled);
}

void CSavetoAll::SaveFolderToStore(TreeItem item)
{
    m_nSaveFolderKind = 0;
    const auto node = m_tree.GetNode(item);
    if (!node)
        return;
    stParentChildRelationShip record = node->data;
    m_nSaveFolderKind = record.nKind;
    std::string name;
    if (!CollectPathParts(item, record, name))
        return;
    m_state.m_job.m_strProgressFolder = name;
    m_frame.UpdateProgress();
    if (record.nKind == kFolderMail)
        SaveMailFolderToStore(record, name);
    else
        SaveItemFolderToStore(record, name);
}

void CSavetoAll::SaveMailFolderToStore(const stParentChildRelationShip& record, const std::string& name)
{
    IMessageFolder* folder = CreateStoreFolder();
    // With workers, an mbox is cut while it is saved; a folder that cannot be made needs the count of its
    // mails now.
    m_bDeferCut = folder && PipelineWorkers() > 0;
    CollectMailExtents(record, name);
    m_bDeferCut = false;
    if (!folder)
    {
        RecordFolderFailure(name, "the store folder could not be made" + FolderErrorText());
        m_arrExtents.clear();
        return;
    }
    SaveMailsToStore(folder);
}

void CSavetoAll::SaveItemFolderToStore(const stParentChildRelationShip& record, const std::string& name)
{
    const std::optional<ItemFolderReader> reader = ItemFolderReaderFor(record.nKind);
    if (!reader)
        return; // a node of no kind holds nothing of its own
    if (!*reader)
    {
        // Nothing reads this kind of folder for a save yet: no empty store folder stands in for it,
        // and the save says what it left.
        RecordUnsupportedFolder(record, name, "it cannot be saved yet",
                                m_pCensus ? m_pCensus->WaitFor(m_nFolder) : -1);
        return;
    }
    // An address book counts as one item toward the split, however many contacts it holds: its
    // contacts stay together in one part.
    if (IMessageFolder* split = nullptr; record.nKind == kFolderContacts && !CountTowardSplit(split))
    {
        m_state.m_outcome.m_saveOutcome.ItemsFailed(
            name + ": not saved: " + m_state.m_outcome.m_saveOutcome.strError);
        return;
    }
    SaveItemFolder(record, name, *reader,
                   [this](std::string& error)
                   {
                       IMessageFolder* made = CreateStoreFolder();
                       if (!made)
                           error = "the store folder could not be made" + FolderErrorText();
                       return made;
                   });
}

IMessageFolder* CSavetoAll::CreateStoreFolder()
{
    m_strFolderError.clear();
    IMessageFolder* parent = m_rdoRootFolder;
    if (!parent)
        return nullptr;
    const std::string containerClass = ContainerClassForKind(m_nSaveFolderKind);
    bool any = false;
    for (auto part = m_state.m_output.m_arrPathParts.rbegin(); part != m_state.m_output.m_arrPathParts.rend();
         ++part)
    {
        if (m_state.m_job.m_bStopProcess)
            return nullptr;
        if (part->empty())
            continue;
        try
        {
            IMessageFolder* next = parent->FindSubfolder(*part);
            parent = next ? next : parent->AddSubfolder(*part, containerClass);
            any = true;
        }
        catch (const CRdoError& e)
        {
            m_strFolderError = "folder \"" + *part + "\": " + e.what();
            return nullptr;
        }
    }
    return any ? parent : nullptr;
}

void CSavetoAll::SaveMailsToStore(IMessageFolder*& folder)
{
    // The workers read, filter, import and encode; the store is written here, in mail order, so the file
    // does not depend on how many there are. This thread only hands out the mails and writes them: every
    // step left on it is one the workers wait for.
    SavePipeline pipeline(PipelineWorkers(), &m_state.m_job.m_bStopProcess);
    const bool ahead = pipeline.WorkerCount() > 0;
    struct Target
    {
        CSavetoAll* self;
        IMessageFolder** folder;
    } const targetFields{this, &folder};
    const Target* const target = &targetFields;
    const auto submit = [&](MessageToSave& extent)
    {
        // A mail that goes alone is written by the writer straight into the store, as on one thread:
        // nothing runs beside it that encoding it on a worker would overlap, and its encoded blocks
        // held beside its import would take about twice its size once more.
        const size_t bytes = size_t(std::max<int64_t>(extent.nLength, 0));
        std::shared_ptr<StoreMail> mail =
            NewStoreMail(extent, folder, ahead && m_pStore && !pipeline.GoesAlone(bytes));
        // The closures point at the mail and the pipeline owns it: two pointers are kept without an
        // allocation, and the mail is freed on the worker that filled it.
        StoreMail* const m = mail.get();
        pipeline.Submit(
            bytes, [this, m] { PrepareStoreMail(*m); },
            [target, m](std::exception_ptr error)
            { target->self->SaveMailToStore(*m, error, *target->folder); },
            std::move(mail));
        UpdateProgressThrottled();
    };
    if (m_deferredCut)
        SubmitWhileCutting(submit);
    else
        for (MessageToSave& extent : m_arrExtents)
        {
            if (!GoesOn())
                break;
            submit(extent);
        }
    pipeline.Finish();
    m_arrExtents.clear();
}

std::shared_ptr<CSavetoAll::StoreMail> CSavetoAll::NewStoreMail(MessageToSave& extent, IMessageFolder* folder,
                                                                bool encodeAhead) const
{
    auto mail = std::make_shared<StoreMail>();
    mail->extent = std::move(extent);
    mail->bDrafts = folder && folder->DefaultFolderType() == kFolderTypeDrafts;
    // The store as it is now: a split before this mail is written makes the encoding go unused.
    mail->encoder = encodeAhead ? m_pStore->MessageEncoder() : nullptr;
    return mail;
}

void CSavetoAll::SubmitWhileCutting(const std::function<void(MessageToSave& extent)>& submit)
{
    const DeferredCut deferred = std::move(*m_deferredCut);
    m_deferredCut.reset();
    MboxCutAhead cut(deferred.strPath, SplitOptions(deferred.bWholeFileWithoutSeparator, deferred.strPath),
                     MboxCutAhead::Where::OwnThread);
    MessageToSave extent;
    while (GoesOn())
    {
        if (!cut.Next(extent))
        {
            NoteCutEnd(deferred.strPath, cut.Ended());
            if (CutRanToEnd(cut.Ended()))
                for (MessageToSave& lost : deferred.pSince->Missing())
                    submit(lost);
            break;
        }
        if (deferred.pSince->Take(extent))
            submit(extent);
    }
    // A save that ended early left the rest of the file uncut: what the cut would have met is moot.
}

void CSavetoAll::PrepareStoreMail(StoreMail& mail) const
{
    // Each thread reads its mails into a buffer of its own, kept for the next one (ReleaseImportedMessage
    // lets a big one go): a fresh one per mail cost an allocation and its page faults each time.
    thread_local std::string message;
    mail.strUnread = ExtractMail(mail.extent, message);
    if (!mail.strUnread.empty())
    {
        ReleaseImportedMessage(message);
        return;
    }
    StandInForEmptyMessage(mail.extent, message);
    if (m_ops.filteredOut && m_ops.filteredOut(message))
    {
        mail.bFiltered = true;
        ReleaseImportedMessage(message);
        return;
    }
    if (!m_ops.import)
        throw CRdoError(CRdoError::Code::NotSupported, "Import", "no message importer");
    mail.item = m_ops.import(message);
    ReleaseImportedMessage(message);
    mail.item.Props().SetText(PR_MESSAGE_CLASS, "IPM.Note");
    SetMailFlags(mail.item, mail.bDrafts);
    BuildDeferredValues(mail.item);
    if (mail.encoder)
        mail.prepared = mail.encoder->Prepare(mail.item);
    mail.encoder.reset();
}

bool CSavetoAll::SetMailFlags(MapiMessage& item, bool drafts)
{
    // Outside a drafts folder an imported mail is a sent or received one, never a draft to send.
    if (drafts)
        return false;
    const int32_t flags = int32_t(item.Props().GetInt(PR_MESSAGE_FLAGS, MSGFLAG_READ));
    const bool had = item.Props().Has(PR_MESSAGE_FLAGS);
    item.Props().SetLong(PR_MESSAGE_FLAGS, flags & ~MSGFLAG_UNSENT);
    return !had || (flags & MSGFLAG_UNSENT) != 0;
}

void CSavetoAll::SaveMailToStore(StoreMail& mail, std::exception_ptr importError, IMessageFolder*& folder)
{
    // A save that ended on an error counts nothing after the mail it ended at.
    if (m_state.m_outcome.m_saveOutcome.bEndedOnError)
        return;
    const MessageToSave& extent = mail.extent;
    if (!mail.strUnread.empty())
    {
        RecordFailure(extent, mail.strUnread);
        return;
    }
    if (mail.bFiltered)
    {
        m_state.m_outcome.m_saveOutcome.ItemFiltered();
        return;
    }
    if (!CountTowardSplit(folder))
    {
        RecordFailure(extent, "not saved: " + m_state.m_outcome.m_saveOutcome.strError);
        return;
    }
    WriteStoreMail(mail, importError, folder);
}

void CSavetoAll::WriteStoreMail(StoreMail& mail, std::exception_ptr importError, IMessageFolder* folder)
{
    const MessageToSave& extent = mail.extent;
    try
    {
        if (importError)
            std::rethrow_exception(importError);
        MapiMessage& item = mail.item;
        // The folder may be another one than when the mail was sent to the workers (a split): what they
        // encoded for other flags is not used.
        if (SetMailFlags(item, folder->DefaultFolderType() == kFolderTypeDrafts))
            mail.prepared.reset();
        m_state.m_job.m_strProgressItem = item.Subject();
        if (mail.prepared)
            folder->SavePreparedMessage(item, mail.prepared.get());
        else
            folder->SaveMessage(item, 0);
        CountWrittenMail(m_state.m_outcome.m_saveOutcome, extent, item.Subject(), RepairsOf(extent, item));
    }
    catch (const CRdoError& e)
    {
        RecordFailure(extent, e.what());
    }
    catch (const std::bad_alloc&)
    {
        // It alone is lost: what it had taken is given back, and the save goes on with the next mail.
        RecordFailure(extent, "not enough memory for this mail");
    }
    catch (const std::exception& e)
    {
        RecordFailure(extent, UnhandledText(e));
    }
    // What the mail holds goes with it, on a worker (SavePipeline's invariant 6).
}

bool CSavetoAll::CountTowardSplit(IMessageFolder*& folder)
{
    // The size is tested before the 500th, 1,000th... item that passed the filter, over the whole save;
    // that item already goes into the new part.
    if (!m_state.m_output.m_bAutoSplitPst ||
        ++m_state.m_output.m_nSavedItemCount != m_state.m_output.m_nSplitCheckStep * kSplitCheckInterval)
        return true;
    m_state.m_output.m_nSplitCheckStep += 1;
    return IsPstBelowSizeLimit(m_state, m_pStore->FilePath(), m_pStore->FileSize()) || SplitPst(folder);
}

bool CSavetoAll::SplitPst(IMessageFolder*& folder)
{
    SaveOutcome& outcome = m_state.m_outcome.m_saveOutcome;
    const fs::path old = m_pStore->FilePath();
    folder = nullptr;
    if (!CloseStore())
        return false;

    // The part goes beside the first one (a bare file name stays in the same folder), named after the
    // new PST it continues, so that the parts of two saves into one folder never mix ("Outlook (2)1.pst"
    // after "Outlook (2).pst"); those of an existing PST are "Outlook1.pst"... A number whose file exists
    // already, or that another save is writing, is passed over: a part never replaces anyone's file.
    const std::string stem = m_firstPstPath.empty() ? std::string("Outlook") : m_firstPstPath.stem().string();
    const int last = m_state.m_output.m_nPstIndex;
    m_pstClaim = PstNameClaim::First(
        [&](unsigned n) { return old.parent_path() / (stem + std::to_string(last + 1 + n) + ".pst"); });
    m_state.m_output.m_nPstIndex = last + 1 + int(m_pstClaim.Index());
    const fs::path next = m_pstClaim.Path();
    m_state.m_output.m_strTargetPst = next.string();
    try
    {
        TakeStore(GetStoreOpener()(next, std::string()));
    }
    catch (const CRdoError& e)
    {
        m_pStore.reset();
        outcome.EndOnError("the PST part " + next.string() + " could not be created: " + e.what());
        return false;
    }
    m_storeMark = outcome.MarkNow();
    if (m_rdoRootFolder)
        folder = CreateStoreFolder();
    if (!folder)
    {
        outcome.EndOnError("the PST part " + next.string() + " could not be opened" + FolderErrorText());
        return false;
    }
    return true;
}

bool CSavetoAll::TakeStore(std::unique_ptr<IMessageStore> store)
{
    m_pStore = std::move(store);
    m_rdoRootFolder = m_pStore ? m_pStore->RootFolder() : nullptr;
    return m_rdoRootFolder != nullptr;
}

const fs::path& CSavetoAll::HoldPstName(PstNameClaim claim)
{
    m_pstClaim = std::move(claim);
    return m_pstClaim.Path();
}

bool CSavetoAll::CloseStore()
{
    m_rdoRootFolder = nullptr;
    if (!m_pStore)
        return true;
    const fs::path path = m_pStore->FilePath();
    std::string error;
    try
    {
        m_pStore->LogOff();
    }
    catch (const CRdoError& e)
    {
        error = e.what();
    }
    const fs::path named = m_pStore->FilePath();
    m_pStore.reset();
    if (error.empty())
    {
        NotePstName(path, named);
        return true;
    }
    m_pstClaim.Release();
    // A store that could not be completed is not left behind (a new PST is removed, an appended one
    // keeps its old content), so nothing written into it since it was opened is saved.
    SaveOutcome& outcome = m_state.m_outcome.m_saveOutcome;
    outcome.LoseSince(m_storeMark, "the PST " + path.string(), error);
    outcome.EndOnError("the PST " + path.string() + " could not be completed: " + error);
    return false;
}

void CSavetoAll::NotePstName(const fs::path& opened, const fs::path& named)
{
    const bool claimed = m_pstClaim.Holds();
    if (!claimed && named == opened)
        return; // an existing PST, or a store that is no new PST file: its name is as chosen
    SaveOutcome& outcome = m_state.m_outcome.m_saveOutcome;
    const bool first = m_state.m_output.m_nPstIndex == 0;
    if (first && claimed)
        m_firstPstPath = named;
    if (first && m_state.m_output.m_nOutputType == kOutputPst)
        outcome.strDestination = named.string();
    m_state.m_output.m_strTargetPst = named.string();
    const fs::path asked = claimed ? m_pstClaim.Asked() : opened;
    const PstNameClaim::PassedOver why = claimed ? m_pstClaim.WhyPassedOver() : PstNameClaim::PassedOver::No;
    m_pstClaim.Release();
    if (named == asked)
        return;
    const std::string reason =
        why == PstNameClaim::PassedOver::OtherWriter ? "another save was writing a PST of that name"
        : why == PstNameClaim::PassedOver::FileThere ? "a file of that name stood there already"
                                                     : "a file took that name while this save ran";
    outcome.arrNotes.push_back(std::string(first ? "The PST" : "A part of the PST") + " was saved as " +
                               named.string() + ", not as " + asked.filename().string() + ": " + reason +
                               ", and a save never replaces a file it did not make.");
}

int CSavetoAll::IsOffice365Profile() const
{
    if (m_rdoSession.IsEmpty())
        return 0;
    try
    {
        // A profile reaches Microsoft 365 when one of its accounts is a mail user of display type 0.
        CRdoCollection accounts = m_rdoSession.GetAccounts();
        for (CRdoElement account = accounts.GetFirst(); !account.IsEmpty(); account = accounts.GetNext())
            if (account.GetLongProperty(PR_DISPLAY_TYPE) == 0)
                return 1;
    }
    catch (const CRdoError&)
    {
        // Any failing step answers "not a Microsoft 365 profile", which the save reports to the user.
    }
    return 0;
}

} // namespace velquin
