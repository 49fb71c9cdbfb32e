// The sections of the conversion state, one struct per concern: the chosen client and files, the running
// job, the scan records and the tree, the message just read, the preview, the output choices, the save
// filter and the outcomes. A worker that needs one concern takes that section alone, so what it may touch
// is plain from its signature.
#pragma once

#include "platform/OleDate.h"
#include "records/FolderEmlFiles.h"
#include "records/FrameRecords.h"
#include "records/GmailLabelRecords.h"
#include "records/MailRecords.h"
#include "records/SaveOutcome.h"
#include "records/ScannedInputs.h"
#include "state/JobPause.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velquin
{

// Output kinds of a save.
enum OutputType : int
{
    kOutputNone = 0,
    kOutputEml = 5,
    kOutputMsg = 6,
    kOutputPst = 7, // a new PST or an existing profile
    kOutputOffice365 = 8,
    kOutputRtf = 9,
    kOutputHtml = 10,
    kOutputPdf = 11,
};

// Run modes of the worker.
enum WorkerMode : int
{
    kModeNone = 0,
    kModeScan = 1,
    kModeSave = 3,
    kModeLoadFolder = 4,
};

// The mail client and the files chosen in the start dialog. Set by the window before a job starts;
// workers read it.
struct SourceSelection
{
    int m_nEmailClient = -1;       // client code 1-18; -1 none
    std::string m_strClientFamily; // "MBOX File", "MBX File", "MacMBOX", ...
    std::string m_strClientName;   // display name of the client, second field of the log line
    std::string m_strSelectedPath; // the folder or file chosen in the start dialog
    std::string m_strInstallPath;  // folder of "Setting.xml"
    std::string m_strSettingsXml;  // the resume text of the current selection
    bool m_bUseFileList = false;   // the mailboxes are m_arrSelectedFiles, not m_strSelectedPath
    bool m_bFileChosen = false;    // the single path is a file picked with Select File
    bool m_bFilesPicked = false;
    bool m_bSecondaryClient = false; // Eudora, Mulberry, SeaMonkey or Netscape
    std::vector<SelectedFolderFile> m_arrSelectedFiles;
    std::vector<SelectedFolderFile> m_arrSearchResults;
    std::vector<FindFiledetails> m_arrFindFiles;
    std::set<std::string> m_setListedFiles;
    int64_t m_nSelectedFileCount = 0; // "Total files selected:"
    int m_nValidMailbox = -1;         // outcome of the mailbox-file check
    // The chosen files the check could not read, each "path: the system's reason".
    std::vector<std::string> m_arrUnreadableFiles;
    std::string m_strFileState; // "Valid File" or "Invalid File"
    std::string m_strPrefsPath; // the profile's preference file

    // The client chosen in the start dialog: its code (state/MailClientTable.h), kClientNone (0) for the
    // no-client choice, -1 before any choice. Everything the program does differently for a client is
    // read through the client table from this one value.
    int m_nChosenClient = -1;
    bool m_bFilesChosen = false; // not a client: the scan runs on chosen files
    // What the scan of an Apple Mail folder found: it holds mbox files, not .emlx files.
    bool m_bAppleMailAsMbox = false;
};

// The running job: its mode, the stop request and the progress texts. The window and the worker both
// touch the stop request and the mode at once, so those two are atomic; the progress texts are written
// by the worker and shown by the window inside IFrameServices::UpdateProgress, which the worker waits on.
struct JobProgress
{
    std::atomic<bool> m_bStopProcess{false};
    // Mode of the running worker; kModeNone when none runs. Atomic: the worker clears it as it ends while
    // the window reads it (a close request, a row chosen while a folder loads).
    std::atomic<int> m_nRunningMode{kModeNone};
    bool m_bClearMailGrid = false; // a folder load began: the grid empties when its first row arrives
    int m_nProgressPhase = 0;      // 1 scanning or listing, 2 reading items, 3 saving
    std::string m_strProgressItem;
    std::string m_strProgressFolder;
    int64_t m_nItemsLoaded = 0; // mail rows the running folder load has sent to the grid
    // The save's items handled so far (saved, repaired, failed, filtered or not supported) and how many
    // its ticked folders hold in all; -1 while they are still being counted. Atomic: the count is made on
    // a thread of the save's own.
    std::atomic<int64_t> m_nSaveItemsDone{0};
    std::atomic<int64_t> m_nSaveItemsTotal{-1};
    // Set by the Stop question while it is open; the save waits at its next step.
    JobPause m_pause;
};

// The records a scan builds and the tree items of the folder tree that name them. They belong to one
// selection: a new selection starts from an empty section, so nothing kept here outlives its scan.
struct ScanRecords
{
    TreeItem m_hScanRootItem = 0;
    TreeItem m_hInitialFolderItem = 0; // the Inbox, else the sent folder
    TreeItem m_hSelectedFolderItem = 0;
    TreeItem m_hPreviewFolderItem = 0;
    TreeItem m_hInsertParentItem = 0;
    TreeItem m_hLastInsertedItem = 0;
    bool m_bInsertUnderParent = false;
    std::optional<stParentChildRelationShip> m_pSelectedFolder; // record of the selected node
    int m_nSelectedFolderKind = 0;
    std::string m_strSelectedFolderLabel;
    std::vector<stParentChildHierarchy> m_arrHierarchy;
    std::vector<stParentChildRelationShip> m_arrRelations;
    std::vector<BasicInfo> m_arrBasicInfo;
    std::vector<LogDetails> m_arrLogDetails;
    std::vector<stRemoveOne> m_arrRemoveOne;
    std::vector<Filedetail> m_arrFileDetails;
    std::vector<std::string> m_arrFolderWorkList;
    std::vector<std::string> m_arrMessageFiles;
    std::vector<OutlookShortcutBarFoldersDetails> m_arrCalendarFolders;
    std::vector<OutlookShortcutBarFoldersDetails> m_arrContactFolders;
    std::vector<OutlookShortcutBarFoldersDetails> m_arrTaskFolders;
    int m_nMaxFolderDepth = 0; // greatest separator count among the collected folders
    int m_nMinFolderDepth = 0; // separator count of the chosen base folder
    int64_t m_nMailboxSize = 0;
    int m_nTotalMails = 0;                 // messages read from the folder just loaded
    int64_t m_nLinksPassedOver = 0;        // links below the chosen folder that the scan did not follow
    GmailLabelIndex m_labelIndex;          // the label-scanned mbox files of the scan
    FolderEmlFileList m_lstFolderEmlFiles; // the message files of each MBX-family folder
    ScannedInputs m_inputs;                // what the scan saw, for the save to compare with
};

// The texts of the message just read, written by every message reader and read by the savers.
struct CurrentMessage
{
    std::string m_strCurrentFrom, m_strCurrentTo, m_strCurrentDate, m_strCurrentCc, m_strCurrentBcc;
    OleDate m_dtCurrentDate;
    bool m_bCurrentHasAttachment = false;
    std::vector<std::string> m_arrAttachmentNames;
};

// The message shown in the reading pane. The preview worker fills it while the window waits for
// IFrameServices::PreviewReady; the window reads it only after that.
struct PreviewRecords
{
    MailItemDetail* m_pPreviewItem = nullptr; // row being previewed; owned by the grid
    int64_t m_nPreviewOffset = 0;
    int m_nPreviewSize = 0;
    int m_nPreviewIndex = 0;
    std::string m_strPreviewHtml; // HTML body
    std::string m_strPreviewText; // plain-text body, set only when the HTML body is empty
    std::string m_strPreviewRaw;  // the message as read from the mailbox
    // The bytes of the message to preview, from the source's read until the preview worker has made
    // the bodies and attachments of them; then emptied.
    std::string m_strPreviewMessage;
    std::string m_strAttachmentFolder;
    std::vector<totalAttachment> m_arrPreviewAttachments;
    std::vector<std::string> m_arrPreviewAttachmentPaths;
};

// What a save writes and where: chosen in the output dialogs, then read and advanced by the savers.
struct OutputChoices
{
    int m_nOutputType = kOutputNone;
    bool m_bNewPst = false;
    bool m_bBrowseForFolder = true;
    std::string m_strOutputFolder;
    std::string m_strTargetPst;
    std::string m_strPstPassword; // never logged or written anywhere
    std::string m_strM365Profile;
    // The last choice of the profile dialog: a profile's PST, else a browsed PST.
    bool m_bSaveToProfile = false;
    std::string m_strOutlookVersion;
    int m_nPstIndex = 0;
    bool m_bAutoSplitPst = true;
    int m_nSplitCheckStep = 1;
    int m_nSavedItemCount = 0;
    bool m_bRdoAvailable = true;
    SaveFoldersArray m_arrSaveFolders;
    std::vector<std::string> m_arrPathParts; // output folder names of the folder being saved, innermost first
    std::vector<std::string> m_arrSaveWorkList;
    std::string m_strItemFileName; // file-name text of the current output item
    int m_nPdfTextX = 0, m_nPdfTextY = 0;
    unsigned m_nSaveThreads = 0; // worker threads of a save; 0: one per core (SaveThreadCount)
};

// Which items a save keeps: the date range and the excluded senders of the filter dialog.
struct SaveFilter
{
    bool m_bApplyFilter = false;
    bool m_bDateFilter = false;
    OleDate m_dtFilterFrom, m_dtFilterTo;
    std::vector<std::string> m_arrExcludedSenders;
    std::set<std::string> m_setExcludedSenders;
    // No m_bSkipItem: the verdict on a message is CMailboxEngine::ApplySaveFilter's result, carried with
    // that message, since the save's workers filter several messages at once.
};

// How the jobs ended, the answers of the message boxes and the conversion log.
struct ConversionOutcome
{
    int m_nMsgBoxResult = 0;  // 1 Yes or OK, 0 No
    int m_nMsgBoxButton = -1; // 2 after the No button
    bool m_bHasItemsToSave = false;
    bool m_bLogAvailable = false;
    bool m_bNavPagesEnabled = false;
    bool m_bSaveCompleted = true; // no unsaved scan result exists
    std::string m_strScanState;   // "ScanCompleted"
    std::string m_strSaveState;   // "SaveCompleted" or "SaveAborted"
    std::string m_strLogTime, m_strLogEndTime, m_strSaveTime;
    int64_t m_nLogFileSize = 0;
    int64_t m_nLogMailCount = 0;
    std::vector<LogHeader> m_arrLogHeader; // the conversion log, one row per scanned file or save line
    SaveOutcome m_saveOutcome;             // of the last save; reset when a save starts
};

} // namespace velquin
