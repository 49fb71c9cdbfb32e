// What worker threads ask of the main window. Workers never touch a window: the frame implements these
// by handing each call to the UI thread, synchronously where the caller needs the answer or must wait
// for the handler (a mail row, a preview, a message box), asynchronously for notices that end a job.
// Tests implement it with a recorder.
#pragma once

#include "records/MailRecords.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velquin
{

class FolderTreeModel;

// Icon kinds of the program's message boxes.
enum class MessageIcon
{
    Information = 1,
    Question = 2,
    Warning = 3,
    Error = 4,
};

// How a job ended, for the notice that closes its wait dialog.
enum class JobEnd
{
    ScanFinished,  // the scan or job ran to its end
    Stopped,       // the user stopped it
    SaveCompleted, // a save that was not stopped
    FolderLoaded,  // a folder load ended
};

// What a preview hands the window with its notice. The row belongs to the grid, which the UI thread
// paints at any time, so the preview worker never writes it: the window copies the names the preview
// found onto the row itself.
struct PreviewResult
{
    MailItemDetail* pItem = nullptr; // the row previewed; owned by the grid; null when none
    std::string strAttachmentNames;  // every attachment of the saved item, each followed by "/"
    int32_t nAttachmentCount = 0;
    bool bImported = false; // the message was read as the save reads it; else nothing is known of it

    // Puts the preview's attachments on the row: they are the saved item's, where the row's quick read
    // of the message guessed (it names no unnamed part, and takes some parts the save keeps as the body
    // for attachments). A message the preview could not read leaves the row as it was. On the thread
    // that owns the row.
    void ApplyToRow() const
    {
        if (!pItem || !bImported)
            return;
        pItem->strAttachmentNames = strAttachmentNames;
        pItem->nHasAttachment = nAttachmentCount > 0 ? 1 : 0;
        pItem->nAttachmentCount = nAttachmentCount;
    }
};

// A conversion-log row of an address book, calendar or task list that a scan found (the mailbox files
// have AddLogLine): what it is, with the name it is shown under ("Calendar \"Home\""), the file it is
// read from, the file's size (negative when unknown) and what it holds when the scan counted it ("Total
// events: 12"), or why it could not be read; and the kind of node it is (kFolderContacts,
// kFolderCalendar or kFolderTasks), which the row names where a mailbox's row names the client family.
struct LogItemsRow
{
    std::string strWhat;
    std::string strPath;
    int64_t nSize = -1;
    std::string strHolds;
    int32_t nKind = kFolderContacts;
};

class IFrameServices
{
public:
    virtual ~IFrameServices() = default;

    // Inserts a scanned folder under the record's parent (hParent), or under the state's scan root when
    // the record names none, and returns the new node (also left in m_hLastInsertedItem).
    virtual TreeItem AddFolderToTree(const stParentChildRelationShip& folder) = 0;
    // Inserts the root node of a new scan and makes it the scan root.
    virtual TreeItem AddScanRootItem() = 0;

    // One processed-file row of the conversion log: a save row while a save runs, else the scan row of
    // the mailbox file or folder named by text, with the size, start time and mail count the scan left
    // in the state (m_nLogFileSize, m_strLogTime, m_nLogMailCount).
    virtual void AddLogLine(const std::string& text) = 0;
    // A warning of a scan, a load or a save (a file not read, an attachment not downloaded): a line of
    // its own in the log, never in a file's row.
    virtual void AddLogWarning(const std::string& text) = 0;
    // The row of an address book, calendar or task list a scan found. (Not pure: stand-ins that keep no
    // conversion log need not implement it.)
    virtual void AddLogItemsLine(const LogItemsRow&) {}

    // The progress texts in the state changed; the dialog shows them before the call returns, so the
    // worker may change the texts again right after it.
    virtual void UpdateProgress() = 0;
    // One step of the activity bar without new texts; the item line is emptied. (Not pure, like
    // FindFilesDone: stand-ins that never show progress or run a search need not implement them.)
    virtual void StepProgress() {}

    // One row of the mail grid. The frame owns the item from now on.
    virtual void AddMailRow(std::unique_ptr<MailItemDetail> item, int index) = 0;

    // The previewed message is ready in the state's preview members; the result names its row and the
    // attachments the row should list.
    virtual void PreviewReady(const PreviewResult& result) = 0;

    // The Yes/No (or single OK) box; returns 1 for Yes/OK, 0 for No, and leaves the answer in the state.
    virtual int ShowMessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                               bool singleButton) = 0;
    // A box with one OK button and no answer.
    virtual void ShowMessageDialog(const std::string& caption, const std::string& text, MessageIcon icon) = 0;

    // The folder tree the savers walk and whose ticks they clear; null where a window has no tree.
    virtual FolderTreeModel* FolderTree() { return nullptr; }

    // The end notice of a scan, load or save, the last call of the job. The wait dialog is closed by the
    // job's runner when the job's thread ends, whether the dialog was already shown or not, so the
    // window handles this notice once the dialog is gone.
    virtual void JobFinished(JobEnd end) = 0;

    // A mailbox file search ended: the number of files it added to the state's found files, and whether
    // it met a file that was listed already. Delivered before the search thread ends.
    virtual void FindFilesDone(int foundFiles, bool alreadyListed) {}
};

} // namespace velquin
