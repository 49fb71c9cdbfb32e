// The source of a Google Takeout export folder: its mbox files with their Gmail label folders, its
// contact files (vCard and CSV), its calendar files and the task lists of Tasks.json, each a node of the
// folder tree; the items of a selected node for the grid or the views, with the download of calendar
// attachments; and the contacts, calendar and task nodes read for a save, whose items it hands on for the
// save to write. It works on narrow handles (state/ReaderHandles.h), never on the whole conversion
// state.
#pragma once

#include "calendar/CalendarRecords.h"
#include "contacts/ContactCard.h"
#include "records/ItemSaveRequest.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"
#include "state/ReaderHandles.h"
#include "takeout/AttachmentDownload.h"
#include "takeout/GoogleTasksJson.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velquin
{

class CMailboxEngine;

// What a calendar file holds besides the events it gives.
struct CalendarFileCounts
{
    std::map<std::string, size_t> mapComponents;         // every component by name: "VTODO" -> 2
    std::map<std::string, size_t> mapSchedulingMessages; // RFC 5546 messages without an event, by method
    std::vector<std::string> arrPassedOver;              // components that may hold an event, not read
};

class CGoogleTakeOutReader : public IMailSource
{
public:
    // A reader for saves and calendar reads: log lines and progress go to the handles' frame, every loop
    // ends at their stop flag. Downloads follow settings (the product's by default; tests name a local
    // server).
    explicit CGoogleTakeOutReader(ReaderHandles handles,
                                  AttachmentDownloadSettings settings = ReadAttachmentDownloadSettings());
    // A reader that also scans an export into the tree and loads its nodes into the views (browse); the
    // engine label-scans and lists the export's mbox files.
    CGoogleTakeOutReader(ReaderHandles handles, BrowseSections browse, CMailboxEngine& engine,
                         AttachmentDownloadSettings settings = ReadAttachmentDownloadSettings());
    CGoogleTakeOutReader(const CGoogleTakeOutReader&) = delete;
    CGoogleTakeOutReader& operator=(const CGoogleTakeOutReader&) = delete;

    // Walks the export folder in name order (hidden folders and folders named "Attachments" in any case
    // are not entered; links are not followed) and adds a node under the scan root for each file it
    // knows, in the order the walk meets them:
    //  - an ".mbox" file: a node named after the file (nothing to load of its own) holding its label
    //    folders (the engine's label scan), with "All mail" for the mail no label folder lists;
    //  - any other file over 80 bytes that begins with "From ": a node that lists the whole file;
    //  - a ".vcf" or ".csv" file: a contacts node; an ".ics" file: a calendar node;
    //  - a file whose name holds "Tasks.json": one tasks node per task list, "<title> Task", in file order;
    //    what of it reads otherwise than written is logged (a value of an odd type, text that stops being
    //    JSON: the lists before it are read).
    // Extensions are compared without regard to case ("VCF" as "vcf"). A file that cannot be read where
    // reading decides (an .mbox for its labels, a file without a known extension) gets a log line, and
    // an unreadable .mbox or a task file of which no list can be read becomes one node of its own, which
    // a save fails by name. A chosen mbox file rather than an export folder gets its label folders (the
    // engine's label scan), as in a file list. A reader made without browse sections scans nothing.
    void StartScan(const std::string& path) override;

    // The messages of a mail node as the save reads them: an export's labelled mailbox file holds only
    // its label folders (nothing), one without labels stands for the whole file, and a label node lists
    // its label's messages as the label index of the scan finds them (none without browse sections).
    NodeMails ListNodeMails(const stParentChildRelationShip& node, const std::string& name,
                            const std::atomic<bool>* stop) const override;

    // The items of the selected node (m_pSelectedFolder): mail rows, the calendar view's events, the
    // contacts view's cards or the tasks view's rows (each view's earlier items replaced). A reader made
    // without browse sections loads nothing.
    void LoadFolderItems(TreeItem item) override;
    // A chosen mbox file of a file list, label-scanned by the engine, and the previewed row's message,
    // read by the engine. A reader made without browse sections does neither.
    void ScanChosenFile(const std::string& path, int index) override;
    void PreviewMessage() override;

    // Reads the calendar file at path: its events are appended to events in file order; then each web
    // attachment is downloaded into the run's download folder under a name of its own, and its LocalPath
    // names the copy. An attachment that is not downloaded (no connection to its server, an address that
    // is not https, a failed or stalled transfer, a server that timed out before or whose time in this
    // load ran out) keeps an empty LocalPath and the reason in DownloadError, leaves no file and has a
    // log warning; so has a file that cannot be read. A local file is never read. The calendar view is
    // not touched, so a save may read the calendar while the view shows it. Components that are no
    // events (to-dos, journal entries) are not read; the log says how many. counts, when given, gets the
    // count of every component by name and of the scheduling messages the file holds instead of events,
    // by method. Returns why the file could not be read; empty when it was.
    std::string LoadCalendar(const std::string& path, std::vector<ICalEvent>& events,
                             CalendarFileCounts* counts = nullptr);

    // Where attachments come from and which certificates are trusted.
    void SetDownloadSettings(AttachmentDownloadSettings settings)
    {
        m_downloadSettings = std::move(settings);
    }

    // The reader's part of the save of a contacts node: hands sink its contacts, one contact request each; a
    // file that cannot be read, and content that may be missing, are failures named with the file.
    void SaveContacts(const stParentChildRelationShip& node, NodeItemSink& sink);

    // The reader's part of the save of a tasks node: hands sink its tasks, one task request each, a task
    // whose values read otherwise than written (a title that is no text, a lone surrogate) with its
    // repairs; a file that cannot be read (with the system's reason), elements that are no tasks, the rest
    // of a file that stops being JSON (named with the first of the file's nodes saved) and a list that is
    // no longer in the file are failures. The file is read once for the life of the reader, which a save
    // keeps for all its nodes: a Tasks.json of 2,000 lists is parsed once, not once per list.
    void SaveTasks(const stParentChildRelationShip& node, NodeItemSink& sink);

    // The reader's part of the save of a calendar node: hands sink its events, one appointment request each,
    // with the attachments the load downloaded; an attachment it could not download is left out and the item
    // says so. A file that cannot be read is a failure, the components that are no events are not supported;
    // what its reading could not take as written is logged. The downloaded copies are taken away after the
    // last event.
    void SaveCalendar(const stParentChildRelationShip& node, NodeItemSink& sink);

    // The reader's part of a save: contacts, calendar and task nodes, through SaveContacts (with the
    // save's progress and stop), SaveCalendar and SaveTasks.
    bool SavesNodeKind(int kind) const override;
    void ReadNodeItems(const stParentChildRelationShip& node, NodeItemSink& sink) override;
    int64_t CountNodeItems(const stParentChildRelationShip& node) override;

    // The cards of a contact file, by its extension ("vcf" or "csv"); strError when it is neither or
    // cannot be read. Issues of the reading are in arrIssues (bLoss when content may be missing).
    static AddressBookContents ReadContactFile(const std::string& path);

private:
    // A file of the export that the scan makes nodes of.
    struct ExportFile
    {
        std::string strPath;
        std::string strName;
        int nKind = 0; // the kind of its nodes (kFolderMail for a mailbox file, labelled or not)
    };
    // One folder of the export walk: its files that make nodes, in name order, and its sub-folders
    // (indexes into the walk, which lists every folder after its parent).
    struct ExportFolder
    {
        std::string strPath;
        std::vector<ExportFile> arrFiles;
        std::vector<size_t> arrChildren;
        bool bHoldsMailbox = false; // a mailbox file without an extension lies in it or below it
    };
    // Walks the export below root, depth first in name order, without following links (each is logged
    // as passed over), hidden folders or folders named "Attachments" in any case; ends early on a stop.
    // bHoldsMailbox is set for the folders that hold such a file themselves.
    std::vector<ExportFolder> CollectExportFolders(const std::string& root);
    // The nodes of the walk's folder at and of everything below it; parent is the node of its parent
    // folder (or the scan root).
    void AddExportNodes(const std::vector<ExportFolder>& folders, size_t at, TreeItem parent);
    // The node of that name, just inserted, becomes the folder selected after the scan by the export's
    // rule: the last named exactly "Inbox", else the first named "Sent" in any case.
    void NoteInitialFolder(const std::string& name, TreeItem item);
    // The log row of a contacts or calendar file the scan made a node of, as the profile's books and
    // calendars have theirs.
    void LogItemsFile(const ExportFile& file);
    void AddMailboxNodes(const std::string& file, bool labelled, TreeItem parent);
    void AddTaskListNodes(const std::string& file, TreeItem parent);
    void LoadContacts(const stParentChildRelationShip& node);
    void FillCalendarView(const stParentChildRelationShip& node);
    void DownloadAttachments(CalendarEventRecord& event, const std::filesystem::path& folder);
    void LoadTasks(const stParentChildRelationShip& node);
    TreeItem AddNode(stParentChildRelationShip node, TreeItem parent);

    // A Tasks.json as read, with its lists by title.
    struct TaskFile
    {
        GoogleTasksFile file;
        std::unordered_map<std::string, size_t> mapByTitle;
        // The file's losses that are in no list (GoogleTasksFile::arrNotRead) went into the count of one
        // of its nodes, and were named by the save of one: the first that asked.
        bool bFileLossesCounted = false;
        bool bFileLossesNamed = false;
    };
    TaskFile& TasksOf(const std::string& path);

    IFrameServices& m_frame;
    const std::atomic<bool>& m_bStop;
    ProgressSink m_progress;                // a save's items
    std::optional<BrowseSections> m_browse; // a scan's and a load's sections; none for a save
    CMailboxEngine* m_pEngine = nullptr;    // with m_browse

    AttachmentDownloadSettings m_downloadSettings;
    // What one load spent on a server: an offline machine is asked once, each server has one time budget
    // (nServerBudgetSec) for all its attachments, and one that did not answer in time is not asked again.
    struct ServerTime
    {
        bool bAsked = false; // the connection was tried
        std::chrono::steady_clock::duration nSpent{};
        std::string strGivenUp; // why its further attachments are not asked for; empty: ask
    };
    std::map<std::string, ServerTime> m_mapServers;
    std::map<std::string, TaskFile> m_mapTaskFiles; // the task files a save read, by path
};

} // namespace velquin
