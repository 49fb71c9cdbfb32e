// The saving engine: writes the ticked folders of the folder tree as one file per mail (MSG, EML, RTF,
// HTML, PDF; as MSG also one file per contact, list, appointment and task) or into a store (a new or
// existing PST), rebuilding each folder's message extents from its source and extracting the messages
// one by one.
//
// What the save promises, whatever goes wrong on the way:
//  1. Every message that the collectors find is saved, saved with its repairs named (what the cut joined
//     into it, what the import cut or could not keep), left out by the save filter, or counted as failed
//     with a line naming the file, the offset and the cause (SaveOutcome). Nothing is written for a
//     message that could not be read or imported: no empty "unknown" file, no item that holds only its
//     message class. A ticked folder of a kind nothing saves yet is counted as not supported, and no
//     empty folder stands in for it.
//  2. A store that cannot be opened, or a split part that cannot be created, ends the save with an
//     error naming the path; the save is then not reported complete. A store that cannot be completed
//     takes what was written into it along: those items count as failed. A file save ends the same way
//     at the first file a full disk (or quota) refused. The items an ended save did not reach are
//     counted as such (nNotReached).
//  3. Every output folder and file name is made from tree texts and labels through SanitizeFileName, so
//     nothing is written outside the output folder.
#pragma once

#include "engine/MboxSplitter.h"
#include "mapi/IMessageStore.h"
#include "mapi/MapiMessage.h"
#include "mapi/TaskItem.h"
#include "output/FolderOnFirstItem.h"
#include "output/MailboxSinceScan.h"
#include "output/MboxCutAhead.h"
#include "output/MessageToSave.h"
#include "output/OutputNames.h"
#include "output/PstNameClaim.h"
#include "output/SaveCensus.h"
#include "platform/ByteSink.h"
#include "platform/FolderChain.h"
#include "platform/ProgressThrottle.h"
#include "records/ItemRepair.h"
#include "records/ItemSaveRequest.h"
#include "records/MailRecords.h"
#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"
#include "store/CRdoSession.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// The operations the savers take from the mailbox engine and the store's message writers. The
// program's own are bound by DefaultSaveOperations; tests replace any of them.
struct SaveOperations
{
    // The message at (file, start, length) with its MIME structure repaired, as the engine extracts it
    // for a save (CMailboxEngine::ExtractMessage), into message (its storage reused from the message before);
    // returns why the message cannot be read, empty when it was read. The savers keep the bytes in memory:
    // writing them to a temporary EML file only to read them back cost more than importing the message.
    std::function<std::string(const std::string& file, int64_t start, int64_t length, std::string& message)>
        extract;
    // True when the save filter leaves the message out (CMailboxEngine::ApplySaveFilter).
    std::function<bool(const std::string& message)> filteredOut;
    // extract, filteredOut and import run on the save's worker threads, several at once: they touch no
    // state of the save.
    // The message item of the extracted message; throws CRdoError when it cannot be read.
    std::function<MapiMessage(const std::string& message)> import;
    // Writes the EML, MSG, RTF or HTML file (output kind) of the item imported from message into out as
    // it is made, so a big document is never held whole. Throws CRdoError; what it wrote is then
    // dropped. When set, the file save uses it rather than saveAs, so that each finished file takes its
    // free name in one step.
    std::function<void(const MapiMessage& item, const std::string& message, int outputType, ByteSink& out)>
        render;
    // Writes the item imported from message as a file of the output kind at path, a name reserved for it;
    // throws CRdoError. For writers that draw straight into their file (the PDF writer); used when
    // render is empty.
    std::function<void(const MapiMessage& item, const std::string& message, const std::filesystem::path& path,
                       int outputType)>
        saveAs;
};

SaveOperations DefaultSaveOperations(ConversionState& state, IFrameServices& frame);

// The item every save writes for a mail's bytes (read and prepared as CMailboxEngine::ExtractMessage
// does), with the import's repair notes, each once; throws CRdoError when the bytes hold no message. The
// default SaveOperations import through it, and so does the reading pane (ComposeMailPreview), so that
// the pane shows the bodies and lists the attachments that are saved.
MapiMessage ImportMailItem(std::string_view message);

struct ItemWriteJob;
struct ItemWriteResult;
class ItemNamingTurn;

// One mail as a file of outputType in job.folder: import, Mac mail repair when asked, then either the
// bytes from ops.render written unnamed and named in turn at the first free name (ClaimOutputPath), or
// the name reserved in turn through MakeOutputPath and ops.saveAs; counters (when given) are the save's,
// where each name's search goes on. Runs on a writer thread: touches no shared state but counters. A
// failure is in the result, with nothing left under any name.
ItemWriteResult WriteMailFile(const SaveOperations& ops, int outputType, const IMailSource* repairer,
                              ItemWriteJob& job, ItemNamingTurn& turn,
                              OutputNameCounters* counters = nullptr);

// Gives back the memory of a mail's bytes once its item is imported and the bytes are not written as they
// are (every output kind but EML): a big mail is then never held as bytes, as an item and as the writer's
// output at once. A buffer of a usual size is kept for the next mail.
void ReleaseImportedMessage(std::string& message);

// Where a message came from, for its line in the outcome: "FILE at offset N (L bytes)".
std::string ExtentText(const MessageToSave& extent);
// The line of a saved mail: where it came from and its subject.
std::string MailText(const MessageToSave& extent, const std::string& subject);
// Counts a written mail: saved, or saved with its repairs, whose line (MailText) is only made then.
void CountWrittenMail(SaveOutcome& outcome, const MessageToSave& extent, const std::string& subject,
                      const std::vector<ItemRepair>& repairs);
// What had to be repaired in a mail: the cut's notes, then the import's.
std::vector<ItemRepair> RepairsOf(const MessageToSave& extent, const MapiMessage& item);

// True for a message with neither header nor body: nothing but blank lines after its mbox separator
// line (or none), or no bytes at all.
bool IsEmptyMessage(std::string_view message);
// An empty message stands in as an empty header (what the importer reads), named in the extent's repairs.
void StandInForEmptyMessage(MessageToSave& extent, std::string& message);

// The failure line of a mail whose save ended in an exception other than the store's own.
std::string UnhandledText(const std::exception& e);

// The container class of a store folder for a tree folder's kind.
std::string ContainerClassForKind(int kind);

// The extension of a file output kind (".eml", ".msg", ".rtf", ".html", ".pdf"); empty for others.
std::string ExtensionForOutput(int outputType);
// The name users know an output kind by: "EML", "MSG", "RTF", "HTML", "PDF", "PST"; empty for none.
std::string OutputKindName(int outputType);

// The text after the last "." (an extension); empty when there is no ".".
std::string GetTextAfterLastDot(const std::string& text);

// UtcDateToLocalDate (the same moment as local wall-clock time) is the task builder's: mapi/TaskItem.h.

class CSavetoAll
{
public:
    CSavetoAll(ConversionState& state, IFrameServices& frame, FolderTreeModel& tree);
    CSavetoAll(ConversionState& state, IFrameServices& frame, FolderTreeModel& tree,
               SaveOperations operations);
    ~CSavetoAll();
    CSavetoAll(const CSavetoAll&) = delete;
    CSavetoAll& operator=(const CSavetoAll&) = delete;

    // --- collectors: each empties m_arrExtents and refills it, in file order ---------------------------

    // The messages of a mail node (name: its shown name) where its source says they are
    // (IMailSource::ListNodeMails): a mailbox cut as its listing cuts it, the messages listed, or the
    // message files as the source found them; a folder that could not be listed, or mail that cannot be
    // reached, is named as lost.
    void CollectMailExtents(const stParentChildRelationShip& record, const std::string& name);
    // The extents of the message files of the list, in order, as their source found each: its one
    // message (or the file whole, for the source to unwrap), every message of a file in mbox form, or the
    // failure that names it; the others go on.
    void CollectFileExtents(const std::vector<MessageFile>& files);
    // True when the scan passed over a file that lies directly in folder: its own line names it.
    static bool PassedOverIn(const ScannedInputs& inputs, const std::string& folder);
    // MboxFilePath under the name the savers use.
    static std::string GetMboxFilePath(const std::string& path);
    // A name for the appointment and task writers: unsafe characters become "_", the comma stays.
    static std::string SanitizeFileName(const std::string& text);

    // --- savers ------------------------------------------------------------------------------------------

    // Writes the ticked mail folders of m_arrSaveFolders as one file per mail under m_strOutputFolder,
    // keeping the folder tree; for MSG also the ticked address books, calendars and task lists, one .msg
    // per contact, list, appointment or task, through the same seams as the store save. The outcome is
    // added to state.m_outcome.m_saveOutcome.
    void SaveAsFiles();

    // Writes everything ticked in m_arrSaveFolders into the open store (m_pStore, its root folder
    // m_rdoRootFolder), splitting into further PST files by size when asked. Calendar, contacts and tasks
    // folders go to their readers through m_pSource. The outcome is added to
    // state.m_outcome.m_saveOutcome; a split part that cannot be created ends the save (bEndedOnError). The
    // store stays open: the caller logs off the last one (m_pStore).
    void SaveToStore();

    // Completes the store being written (m_pStore) and releases it, with its root folder. False when it
    // could not be completed: everything written into it since SaveToStore (or the split) opened it is
    // counted as lost, and the save ends on the error, which names the file.
    bool CloseStore();

    // The innermost folder of m_arrPathParts under the root folder, found or created (with the container
    // class of m_nSaveFolderKind); null when none could be had (the reason is in the outcome).
    IMessageFolder* CreateStoreFolder();

    // 1 when m_rdoSession is logged on to a profile with a Microsoft 365 account (an account whose display
    // type is 0); 0 otherwise, also when the session is empty, not logged on or any call fails.
    int IsOffice365Profile() const;

    // --- item writers: one appointment or task into a store folder or a folder of .msg files ----------

    // Writes the request as an "IPM.Appointment" item, with the request's attachments. Counted as saved,
    // or as failed with the reason, in the outcome. Only files in the program's private work folder are
    // deleted after attaching: the others are the user's.
    void SaveAppointmentItems(IMessageFolder& folder, ItemSaveRequest& request);
    // Writes the request as an "IPM.Task" item; the task's notes are the context's body.
    void SaveTaskItems(IMessageFolder& folder, ItemSaveRequest& request);
    // Writes what the reader of a node hands on into the node's output folder: appointments and tasks
    // through the item writers above, contacts and lists through the contact writers, and each line of
    // what was not saved into the outcome, all in the order they come.
    class NodeItemWriter final : public NodeItemSink
    {
    public:
        NodeItemWriter(CSavetoAll& saver, IMessageFolder& folder) : m_saver(saver), m_folder(folder) {}
        void CalendarItem(CalendarKind kind, ItemSaveRequest& request) override;
        void Contact(ItemSaveRequest& request, const std::vector<ItemRepair>& repairs) override;
        void DistributionList(ItemSaveRequest& request, const std::vector<DIST_List>& members,
                              const std::vector<ItemRepair>& repairs) override;
        void Failed(const std::string& line, int64_t items) override;
        void Unsupported(const std::string& line, int64_t items) override;

    private:
        CSavetoAll& m_saver;
        IMessageFolder& m_folder;
    };

    // --- what the save job (and a test) sets before a save -------------------------------------------

    // The chosen client's source (m_pSource); not owned.
    void SetSource(IMailSource* source) { m_pSource = source; }
    IMailSource* Source() const { return m_pSource; }
    // The operations the save reads, filters, imports and writes each mail through (m_ops); a test
    // replaces any of them before the save.
    SaveOperations& Operations() { return m_ops; }
    // Forces the number of worker threads (m_nWriterThreads).
    void SetWriterThreads(unsigned threads) { m_nWriterThreads = threads; }
    // Takes the store SaveToStore writes into (m_pStore) and its root folder (m_rdoRootFolder); false when
    // there is no store or it gives no root folder.
    bool TakeStore(std::unique_ptr<IMessageStore> store);
    // Holds the name of the new PST about to be written until the PST is complete (m_pstClaim); returns
    // that name.
    const std::filesystem::path& HoldPstName(PstNameClaim claim);
    // The profile session of a Microsoft 365 save (m_rdoSession); empty otherwise.
    CRdoSession& RdoSession() { return m_rdoSession; }
    // What the last collector found (m_arrExtents); emptied by the save that takes it.
    const std::vector<MessageToSave>& Extents() const { return m_arrExtents; }

private:
    // The chosen client's source. The save asks it where the messages of each mail node are
    // (IMailSource::ListNodeMails), for the save and for its count; the store save and the MSG file save
    // ask it for the items of each calendar, contacts or tasks node of a kind it reads
    // (IMailSource::SavesNodeKind) and write them into the output folder (a store folder, or a folder of
    // .msg files) made at the first item written into it (or after a clean read of nothing). A calendar,
    // address book or task list nobody reads is counted as not supported and makes no folder. Not owned;
    // null: every mail node is the mailbox file at its path, and no source reads anything else.
    IMailSource* m_pSource = nullptr;

    std::vector<MessageToSave> m_arrExtents;
    // An mbox the store save cuts on a thread of its own while its workers read the first messages.
    struct DeferredCut
    {
        std::string strPath;
        bool bWholeFileWithoutSeparator = false;
        std::shared_ptr<MailboxSinceScan> pSince; // what the scan saw of it
    };
    bool m_bDeferCut = false;
    std::optional<DeferredCut> m_deferredCut;
    std::unique_ptr<IMessageStore> m_pStore; // the store being written; replaced at a split
    // The name of m_pStore when it is a new PST, held from its start until it is complete (PstNameClaim).
    PstNameClaim m_pstClaim;
    IMessageFolder* m_rdoRootFolder = nullptr; // the root folder of m_pStore
    CRdoSession m_rdoSession;                  // the profile session of a Microsoft 365 save; empty otherwise
    SaveOperations m_ops;
    // Worker threads of the save, forced (tests); 0: SaveThreadCount of the output choices; 1: every
    // step on the walking thread.
    unsigned m_nWriterThreads = 0;

    // The shared part of the collectors that cut an mbox file: into m_arrExtents, or, while m_bDeferCut
    // is set, into m_deferredCut for the store save to cut while it saves.
    // The mailbox is held against what the scan saw of it (MailboxSinceScan).
    void CollectSplitExtents(const std::string& path, bool wholeFileWithoutSeparator);
    MboxSplitOptions SplitOptions(bool wholeFileWithoutSeparator, const std::string& path) const;
    // Cuts path on this thread and appends its extents, each decided by since (when given), then what
    // since says is missing.
    void AppendCutExtents(const std::string& path, bool wholeFileWithoutSeparator, MailboxSinceScan* since);
    static bool CutRanToEnd(const MboxCutAhead::End& end);
    // Names as not saved what the scan passed over in the folder of item: every file or folder whose
    // nearest folder node is item (the scan root for those in no folder node).
    void NamePassedOver(TreeItem item);
    // Counts what the cut of path could not turn into messages (the file, or its rest after a read error).
    void NoteCutEnd(const std::string& path, const MboxCutAhead::End& end);
    // Fills m_arrPathParts for the record (tree path, or the file name for chosen files); false when the
    // folder has no name to save under.
    bool CollectPathParts(TreeItem item, const stParentChildRelationShip& record, std::string& name);
    // m_pSource, else a source whose every mail node is the mailbox file at its path.
    IMailSource& MailSource() const;
    // What reads a calendar, contacts or tasks folder for the save: (record, where its items go).
    using ItemFolderReader = std::function<void(const stParentChildRelationShip& folder, NodeItemSink& sink)>;
    // The reader of a calendar, contacts or tasks folder (empty: nothing reads that kind); none for a
    // folder of another kind.
    std::optional<ItemFolderReader> ItemFolderReaderFor(int kind);
    // Has reader read the folder of a calendar, address book or task list and writes its items into an
    // output folder that make makes at the first item written into it (or after a clean read of nothing);
    // a folder that cannot be made is one failure line, or fails each item that was to go into it.
    void SaveItemFolder(const stParentChildRelationShip& record, const std::string& name,
                        const ItemFolderReader& reader, FolderOnFirstItem::Maker make);
    // The tree path of m_arrPathParts as safe folder names below the output folder, outermost first.
    std::vector<std::string> OutputFolderParts() const;
    // The file save of one ticked folder: its mails, or its items as MSG files; chain goes on from the
    // output folders of the folder before.
    void SaveFolderAsFiles(TreeItem item, OutputFolderChain& chain);
    // The file save of a calendar, contacts or tasks folder: one .msg per item when the output kind is
    // MSG; for the other kinds its items are counted as not supported.
    void SaveItemFolderAsMsgFiles(const stParentChildRelationShip& record, const std::string& name,
                                  OutputFolderChain& chain);

    // The loop both savers share over the extents of m_arrExtents (emptied afterwards): each message
    // is extracted, counted as failed when it cannot be read or as filtered when the save filter leaves it
    // out, and otherwise handed to save with its bytes and its number in the folder. save may take the
    // bytes by swapping them with a string of its own (the loop reads the next mail into whatever it is
    // left). Ends early on a stop request or when the save ended on an error. settle, when given, runs
    // before a mail that could not be read is counted, so that the results of mails before it still
    // being written come first. beforeRead, when given, runs before each mail is read (to wait until
    // its bytes may be held).
    using MailSaver = std::function<void(const MessageToSave& extent, std::string& message, size_t number)>;
    void SaveCollectedMails(const MailSaver& save, const std::function<void()>& settle = {},
                            const std::function<void(const MessageToSave& extent)>& beforeRead = {});
    // The bytes of one extent's mail: cut from its mailbox by m_ops.extract, or, for a file that wraps its
    // message, unwrapped by its source, whose notes join the extent's repairs. Returns why it could not be
    // read, empty when it was.
    std::string ExtractMail(MessageToSave& extent, std::string& message) const;

    // The mails of m_arrExtents as files in folder: on the writer threads (PDF and the source's repair
    // among them), or on this thread for a one-thread save.
    void SaveMailsAsFiles(const std::filesystem::path& folder);
    // What writes one mail's file on a writer thread: WriteMailFile with the operations of the output
    // kind (a PDF is drawn straight into its file) and the source's repair where its import can come out
    // short. Touches nothing of the save but the name counters.
    using MailFileWork = std::function<ItemWriteResult(ItemWriteJob& job, ItemNamingTurn& turn)>;
    MailFileWork MailFileWorkOfOutput();
    // The mails of m_arrExtents written one by one on this thread, or on threads writer threads.
    void SaveMailFilesHere(const std::filesystem::path& folder, const MailFileWork& write);
    void SaveMailFilesOnWriters(const std::filesystem::path& folder, const MailFileWork& write,
                                unsigned threads);
    // Counts, logs and shows one mail's result; on this thread, in mail order.
    void DeliverMailFileResult(ItemWriteResult& result);
    // The PDF of one item; throws CRdoError (WriteFailed) with the writer's reason.
    void WritePdf(const MapiMessage& item, const std::filesystem::path& path);
    // A mail of the store save on its way from the workers to the store.
    struct StoreMail
    {
        MessageToSave extent;                           // where it is read from, and its repairs
        std::string strUnread;                          // why it could not be read; empty when it was
        bool bFiltered = false;                         // the save filter leaves it out
        bool bDrafts = false;                           // the store folder is a drafts folder
        std::shared_ptr<const IMessageEncoder> encoder; // of the store when the mail was sent on
        MapiMessage item;
        std::unique_ptr<PreparedMessage> prepared; // what the encoder made of item; may be null
    };
    // The store save of one ticked folder: its mails, or its items handed to their reader.
    void SaveFolderToStore(TreeItem item);
    // A mail folder's mails into the store folder of its path; a folder that cannot be made fails them.
    void SaveMailFolderToStore(const stParentChildRelationShip& record, const std::string& name);
    // A calendar, contacts or tasks folder's items, handed to its reader, into the store folder of its
    // path, made at the first item; a kind nobody reads is counted as not supported.
    void SaveItemFolderToStore(const stParentChildRelationShip& record, const std::string& name);
    // The mails of m_arrExtents into folder (replaced at a split): imported on the workers, written here.
    void SaveMailsToStore(IMessageFolder*& folder);
    // A mail of extent (taken) on its way to folder, with the store's encoder when encodeAhead.
    std::shared_ptr<StoreMail> NewStoreMail(MessageToSave& extent, IMessageFolder* folder,
                                            bool encodeAhead) const;
    // Hands the mails of m_deferredCut to submit as the cut finds them, then those the scan saw that the
    // cut did not find; the cut's end is counted (NoteCutEnd).
    void SubmitWhileCutting(const std::function<void(MessageToSave& extent)>& submit);
    // A worker's part of one mail: reading it, the filter, its import and its encoding. Throws what the
    // import throws.
    void PrepareStoreMail(StoreMail& mail) const;
    // Marks an imported mail as sent or received unless it goes into a drafts folder; true when that
    // changed its flags.
    static bool SetMailFlags(MapiMessage& item, bool drafts);
    // One mail into the store, in mail order: counted as unread or filtered, or the split check, then the
    // item or the import's failure.
    void SaveMailToStore(StoreMail& mail, std::exception_ptr importError, IMessageFolder*& folder);
    // The item of a mail that passed into folder, or the import's failure; counted either way.
    void WriteStoreMail(StoreMail& mail, std::exception_ptr importError, IMessageFolder* folder);
    // Starts the next PST part beside the current one; false (with the outcome's error set) when it
    // cannot be created.
    bool SplitPst(IMessageFolder*& folder);
    // The store opened as opened was completed under named (a new PST file takes another name when its
    // own was taken meanwhile): the save's target and destination say so, and a note of the outcome says
    // why when that is not the name asked for. Gives the claim on the name back.
    void NotePstName(const std::filesystem::path& opened, const std::filesystem::path& named);
    // Counts one item toward the size checks of an automatic split (a mail, or a whole address-book node)
    // and at every 500th tests the PST, starting the next part, with the folder made anew in it, when this
    // one is full. False when the part could not be started (the outcome's error says why).
    bool CountTowardSplit(IMessageFolder*& folder);

    void RecordFailure(const MessageToSave& extent, const std::string& why);
    // Counts the items of a ticked calendar, address book or task list as not saved, naming it and why;
    // items -1: they could not be counted (the folder stands as one). No line for a folder of no items.
    void RecordUnsupportedFolder(const stParentChildRelationShip& record, const std::string& name,
                                 const std::string& why, int64_t items);
    // ": " and why the last CreateStoreFolder made none, when it said; empty otherwise.
    std::string FolderErrorText() const;
    // An item writer's start: the item's file name made safe, and a new item of the class with the
    // request's flags.
    MapiMessage NewItem(const char* messageClass, ItemSaveRequest& request);
    // The common part of both item writers (subject, sender, received date, categories, plain body) and
    // the save.
    void ApplyItemContext(MapiMessage& item, const SaveItemContext& context);
    void SaveItem(IMessageFolder& folder, MapiMessage& item, const std::string& what);
    // Counts every extent of m_arrExtents as failed for one reason (a folder that could not be made).
    void RecordFolderFailure(const std::string& folder, const std::string& why);
    void UpdateProgressThrottled();
    // The save's worker threads: m_nWriterThreads, else SaveThreadCount.
    unsigned WorkerThreads() const;
    // The worker threads of a SavePipeline beside this one: none for a one-thread save.
    unsigned PipelineWorkers() const { return WorkerThreads() > 1 ? WorkerThreads() : 0; }

    // The folders of m_arrSaveFolders that are ticked now. Read once before the save, because clearing
    // a folder's tick in the model clears its subfolders' ticks too.
    std::vector<TreeItem> TickedSaveFolders() const;

    // --- how far the save has come, and what a stop left (SaveCensus) ---------------------------------
    // Starts counting the items of the ticked folders: mail folders on the census's thread, the others
    // here, now. The progress shows the items handled of that total from then on.
    void BeginCensus(const std::vector<TreeItem>& ticked);
    // The save's walk enters ticked folder index, or leaves it.
    void BeginFolder(size_t index);
    void EndFolder();
    // After the walk: when a stop or an error that ended the save left items of the ticked folders
    // unreached, the outcome says how many items it did not reach (counted to the end for that), and
    // that the save was stopped when it was.
    void EndCensus();
    // The items a calendar, address book or task list holds for a save (IMailSource::CountNodeItems; an
    // address book by its reader); -1 when they cannot be counted.
    int64_t CountItemFolder(const stParentChildRelationShip& record);
    // Waits while the Stop question is open.
    void WaitWhilePaused() const;
    // Waits while the Stop question is open; then true unless the save was stopped or ended on an error.
    bool GoesOn() const;
    // Clears the tick of every handled folder whose ticked subfolders were all handled too, so that after
    // a stop the folders not yet saved keep their ticks.
    void ClearHandledChecks(const std::vector<TreeItem>& ticked, const std::vector<TreeItem>& handled);

    ConversionState& m_state;
    IFrameServices& m_frame;
    FolderTreeModel& m_tree;
    ProgressThrottle m_progressThrottle;
    std::string m_strFolderError; // why the last CreateStoreFolder made no folder
    // The kind of the tree folder being saved (1 mail, 2 calendar, 3 contacts, 4 tasks; 0 between
    // folders); it chooses the container class of the store folder that is made for it.
    int m_nSaveFolderKind = 0;
    // Where the file save's search for each output name goes on.
    OutputNameCounters m_nameCounters;
    // The outcome when m_pStore was opened: what was written since is lost if it cannot be completed.
    SaveOutcome::Mark m_storeMark;
    // The name the first file of a new PST save took: its parts are named after it.
    std::filesystem::path m_firstPstPath;
    // What the scan passed over, by the folder node that holds it; made at the first NamePassedOver.
    std::optional<std::map<TreeItem, std::vector<size_t>>> m_passedOverByFolder;
    // The count of the running save's items, and per ticked folder what the walk handled of it: -1 for a
    // folder not entered; bCut when a stop came before the folder was left.
    std::unique_ptr<SaveCensus> m_pCensus;
    struct FolderTally
    {
        int64_t nHandled = -1;
        bool bCut = false;
    };
    std::vector<FolderTally> m_arrTallies;
    size_t m_nFolder = 0;
    int64_t m_nHandledAtFolderStart = 0;
};

} // namespace velquin
