// What every source class of a mail client answers for: the scan of a chosen folder or file into the
// folder tree, the items of one tree folder for the grid, the preview of one item, and the save of a
// calendar, address-book or task-list node, whose items it hands to the saver's writers. Which class
// answers for the chosen client is the client table's row (state/MailClientTable.h); the classes
// themselves are made in one place (output/MailSources.h). An operation a class does not have does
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

// The output folder of a save: a store folder, or a folder of .msg files (mapi/IMessageStore.h). Only
// passed through here, so that every layer's source can name it.
class IMessageFolder;
// A message as the save imported it (mapi/MapiMessage.h), handed to its source for repair.
class MapiMessage;

// The saver's item writers, which a source hands each appointment and task of a node to.
class IItemWriter
{
public:
    virtual ~IItemWriter() = default;
    // Writes the request as an "IPM.Appointment" item into folder; counted in the save's outcome.
    virtual void SaveAppointmentItems(IMessageFolder& folder, ItemSaveRequest& request) = 0;
    // Writes the request as an "IPM.Task" item into folder; counted in the save's outcome.
    virtual void SaveTaskItems(IMessageFolder& folder, ItemSaveRequest& request) = 0;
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
    // Files: the message files in order, the folder they were listed from (the files the scan saw there
    // are read too; empty for a list the scan kept itself) and why that folder could not be listed (one
    // loss; empty when it was).
    std::vector<std::string> arrFiles;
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

    // True for a message file of this source whose bytes wrap its message (Apple Mail's): the save takes
    // such a file whole and reads it through ReadWrappedMessage rather than as a mail file of its own.
    virtual bool WrapsMessage(const std::string& file) const { return false; }
    // The message such a file wraps, into message; what reading it put back or found missing is appended
    // to repairs. Returns why it could not be read, empty when it was. Called on the save's worker threads.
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

    // True when this source saves the nodes of a tree folder kind (kFolderCalendar, kFolderContacts,
    // kFolderTasks); the save counts a calendar or task node nobody saves as not supported, and reads an
    // address book nobody else saves with its own book readers.
    virtual bool SavesNodeKind(int kind) const { return false; }
    // Saves the items of one such node into output, appointments and tasks through writer. Each item
    // counts in the save's outcome; the output folder is made at the first item written into it.
    virtual void SaveNodeItems(const stParentChildRelationShip& node, IMessageFolder& output,
                               IItemWriter& writer)
    {
    }
    // The items SaveNodeItems would account for on such a node (those it writes, the failures it names for
    // what it cannot read, the components it does not save), counted without writing, downloading or
    // reporting anything; -1 when this source does not count them. A save measures by it how far it has
    // come, what it did not reach when stopped, and what an output kind without such items left out.
    virtual int64_t CountNodeItems(const stParentChildRelationShip& node) { return -1; }
};

} // namespace velquin
