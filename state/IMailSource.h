// What every source class of a mail client answers for: the scan of a chosen folder or file into the
// folder tree, the items of one tree folder for the grid, the preview of one item, and the items of a
// calendar, address-book or task-list node read for a save, handed on for the save to write. Which class
// answers for the chosen client is the client table's row (state/MailClientTable.h); the classes
// themselves are made in one place (scan/MailSources.h). An operation a class does not have does
// nothing, as a client whose files hold nothing of that kind.
#pragma once

#include "records/ItemRepair.h"
#include "records/ItemSaveRequest.h"
#include "records/MailRecords.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

// A message as the save imported it (mapi/MapiMessage.h), handed to its source for repair.
class MapiMessage;

// What a source hands a save of one calendar, address-book or task-list node, in the order it reads the
// node: each item as a plain request, and each line naming items of it that are not saved. The save
// decides where and how each item is written and counts it; a source writes nothing itself.
class NodeItemSink
{
public:
    enum class CalendarKind
    {
        Appointment, // written as an "IPM.Appointment" item
        Task,        // written as an "IPM.Task" item
    };
    virtual ~NodeItemSink() = default;
    // An appointment or task: request holds all of it.
    virtual void CalendarItem(CalendarKind kind, ItemSaveRequest& request) = 0;
    // A contact (request's context and contact details), with what reading its card repaired or left out.
    virtual void Contact(ItemSaveRequest& request, const std::vector<ItemRepair>& repairs) = 0;
    // A distribution list (request's context: its name and body) with its members, and what reading the
    // list repaired or left out (members that name no card).
    virtual void DistributionList(ItemSaveRequest& request, const std::vector<DIST_List>& members,
                                  const std::vector<ItemRepair>& repairs) = 0;
    // items of the node that were not saved because they could not be read or were lost in reading, the
    // line naming them and why.
    virtual void Failed(const std::string& line, int64_t items = 1) = 0;
    // items of the node of a kind that is not saved, the line naming them and why.
    virtual void Unsupported(const std::string& line, int64_t items) = 0;
};

// One file of a folder kept as message files, as the source found it when it listed the folder.
struct MessageFile
{
    enum class Holds
    {
        Message, // one message, nLength bytes from nStart (both 0 for a file of no bytes: an empty message)
        Mailbox, // mbox form: as many messages as its From_ lines start, cut by the save
        Wrapped, // one message wrapped in the source's own form (nLength: the file's size), which the
                 // source unwraps (IMailSource::ReadWrappedMessage)
        Failed,  // no message can be had of it: strFailure names it and why, as one loss
    };
    Holds holds = Holds::Message;
    std::string strPath;
    int64_t nStart = 0;
    int64_t nLength = 0;
    std::string strFailure;
};

// Where the messages of one mail node are, as the node's source lists them for a save: the save reads
// them from here alone, and counts them from the same answer.
struct NodeMails
{
    enum class Kind
    {
        None,    // the node holds no mail of its own (a folder of folders, an export file of labels)
        Mailbox, // one mailbox file, cut at its separator lines
        Listed,  // the messages of strPath listed in arrListed (a label of an export's mailbox)
        Files,   // message files, one message each (or, a file in mbox form, as many as it starts)
        Unread,  // the node's mail cannot be reached: strFailure names it and why, as one loss
    };
    Kind kind = Kind::None;
    // Mailbox: the file; Listed: the mailbox the listed messages are of.
    std::string strPath;
    // Mailbox: a file that may start without a separator line holds one message from its first byte.
    bool bWholeFileWithoutSeparator = false;
    std::vector<FileScanDetail> arrListed;
    // Files: the message files in order, each as what it holds now (with those the scan saw in the
    // folder and that are gone since, each named as lost), the folder they were listed from (empty for a
    // list the scan kept itself) and why that folder could not be listed: one loss, unless the scan
    // passed the folder over or listed its files, which are then named (empty when it was listed).
    std::vector<MessageFile> arrFiles;
    std::string strFolder;
    std::string strListError;
    std::string strFailure; // Unread
};

class IMailSource
{
public:
    virtual ~IMailSource() = default;

    // Walks a chosen folder or profile (or, for some clients, one chosen file) into the folder tree.
    virtual void StartScan(const std::string& path) {}
    // Scans one mailbox file of a chosen file list (its index in the list) into a folder node.
    virtual void ScanChosenFile(const std::string& path, int index) {}
    // Lists the items of one tree folder into the grid.
    virtual void LoadFolderItems(TreeItem folder) {}
    // Reads the message of the state's preview item for the reading pane (the preview's bytes and raw
    // text in the state); the preview worker makes the bodies and attachments of it.
    virtual void PreviewMessage() {}

    // Where the messages of a mail node are (name: the node's shown name). Called by the save and, for its
    // count, on a thread of its own at the same time: it reads the scan's records and the disk only, and
    // ends early when stop is set. Unless a source says otherwise a node is one mailbox file at its path.
    virtual NodeMails ListNodeMails(const stParentChildRelationShip& node, const std::string& name,
                                    const std::atomic<bool>* stop) const
    {
        return {.kind = NodeMails::Kind::Mailbox, .strPath = node.strPath};
    }

    // The message a file listed as MessageFile::Holds::Wrapped wraps, into message; what reading it put back
    // or found missing is appended to repairs. Returns why it could not be read, empty when it was. Called on
    // the save's worker threads.
    virtual std::string ReadWrappedMessage(const std::string& file, std::string& message,
                                           std::vector<ItemRepair>& repairs) const
    {
        return "the message could not be read";
    }

    // True for a source whose mail the import can read short (Mac mailboxes): a save into message files
    // hands each imported item to RepairImportedMail before writing it.
    virtual bool RepairsImportedMail() const { return false; }
    // Fills what the import of message left out of item. Called on the save's writer threads, several
    // mails at once.
    virtual void RepairImportedMail(MapiMessage& item, const std::string& message) const {}

    // True when this source reads the nodes of a tree folder kind (kFolderCalendar, kFolderContacts,
    // kFolderTasks) for a save; the save names a node of a kind nobody reads as not saved, with its items,
    // and writes no empty folder for it.
    virtual bool SavesNodeKind(int kind) const { return false; }
    // Reads one such node and hands its items to sink as it reads them, with a line for what it cannot
    // read or does not save. Each item and line counts in the save's outcome.
    virtual void ReadNodeItems(const stParentChildRelationShip& node, NodeItemSink& sink) {}
    // The items ReadNodeItems hands on for such a node (those it yields and those its lines name),
    // counted without downloading or reporting anything; -1 when this source does not count them. A save
    // measures by it how far it has come, what it did not reach when stopped, and what an output kind
    // without such items left out.
    virtual int64_t CountNodeItems(const stParentChildRelationShip& node) { return -1; }
};

} // namespace velquin
