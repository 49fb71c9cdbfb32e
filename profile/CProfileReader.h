// The source class of MBOX files and of the Thunderbird and Evolution families: it walks a chosen
// profile folder into the folder tree (StartScan) and lists the items of a selected node through the
// mailbox engine (LoadFolderItems). A new reader is made for every job; what jobs share lives in the
// conversion state and in the tree's node records.
#pragma once

#include "calendar/CalendarConversion.h"
#include "contacts/ContactCard.h"
#include "contacts/PreferenceFileChoice.h"
#include "contacts/PrefsAddressBooks.h"
#include "engine/CMailboxEngine.h"
#include "engine/MailFileProbe.h"
#include "mapi/IMessageStore.h"
#include "platform/OleDate.h"
#include "profile/CalendarDatabase.h"
#include "profile/ProfileRecords.h"
#include "records/ItemSaveRequest.h"
#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"
#include "state/MailClientTable.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velquin
{

// 1 when the file is an mbox mailbox of a client of the Thunderbird or Evolution family, by the test of
// IsMboxFileContent (engine/MailFileProbe.h) under the state's stop flag. Leaves the answer in
// m_nValidMailbox and the file's size in m_nLogFileSize for the next log row. probe, when given, receives
// what the one test found.
int IsMboxFile(ConversionState& state, const std::string& path, MailFileProbe* probe = nullptr);

// The date of an ISO 8601 date-time text ("2024-03-01T10:00:00"): the part before the first "T" read as
// YYYY-MM-DD or YYYYMMDD, at midnight. A text without "T" or with an unreadable date gives an invalid
// zero date.
OleDate SplitDateTimeText(const std::string& text);

// True when the name is digits with exactly one "." among them ("12.5"): a numbered mailbox file.
bool IsNumberWithOneDot(const std::string& name);

class CProfileReader : public IMailSource
{
public:
    CProfileReader(ConversionState& state, IFrameServices& frame);
    CProfileReader(const CProfileReader&) = delete;
    CProfileReader& operator=(const CProfileReader&) = delete;

    // Scan entry of mode 1: walks the chosen folder (or takes the one chosen mailbox file), computes the
    // depth table and builds the folder tree below the scan root. Errors end the scan early and keep
    // what was placed; nothing is reported here, the worker ends the job.
    void StartScan(const std::string& path) override;

    // Load entry of mode 4: lists the items of the node in m_pSelectedFolder by its kind. The argument
    // is the selected tree item, unused: the node record carries everything.
    void LoadFolderItems(TreeItem item) override;
    // A chosen mailbox file of a file list, scanned by the engine as the client table says, and the
    // previewed row's message, read from its mailbox by the engine.
    void ScanChosenFile(const std::string& path, int index) override;
    void PreviewMessage() override;

    // The messages of a mail node as the save reads them: its mailbox file; the Evolution family's may
    // start without a separator line.
    NodeMails ListNodeMails(const stParentChildRelationShip& node, const std::string& name,
                            const std::atomic<bool>* stop) const override;

    // --- the walk ---
    // Walks the folder and its sub-folders into m_arrHierarchy, records the preference file and logs
    // every mailbox file; ends with the check for a folder of MBX mailboxes.
    void CollectFolders(const std::string& folder);
    // Sets m_bFolderHasMailbox: 1 when a mailbox file lies in the folder or anywhere below it.
    void CollectMailboxFiles(const std::string& folder);
    // Builds m_arrBasicInfo and the base and greatest depths from m_arrHierarchy.
    void ComputeFolderDepths();

    // --- the folder tree ---
    // Thunderbird, Spicebird and SeaMonkey: registered names, standard address books, calendar and task
    // nodes, unregistered SQLite files hidden, file extensions dropped from the shown names.
    void BuildFolderTree();
    // Netscape and the Evolution family: Mork address books only, names as they are.
    void BuildMorkFolderTree();

    // The preference file's registrations (what ReadProfilePrefs, ReadCalendarRegistry and
    // ReadAddressBookRegistry gathered into m_vecCalendarRegistry and m_vecAddressBookRegistry) are read
    // once per profile by RegistrationsOf below; the MBX source's form (ReadAddressBookPrefs,
    // m_vecPrefsAddressBooks) is PrefsAddressBookNames of contacts/PrefsAddressBooks.h.
    int m_bFolderHasMailbox = 0;

    // --- the profiles of the walked folder ---
    // The preference file of the profile that holds path: the "prefs.js" of the nearest folder at or
    // above path's own folder that holds one. Without any "prefs.js" in the walked folder, the walk's
    // preference file (m_strPrefsPath), which then stands for the one profile; empty when a "prefs.js"
    // exists elsewhere but none above path (a folder of no profile).
    std::string PrefsFileOf(const std::string& path) const;

    // --- calendars and task lists of the calendar database ---
    // A save reads each database once for all its nodes; a view load reads it afresh.
    // The items of a calendar node: the events of the calendar whose id the node keeps (strText), every
    // event of the database for kEveryCalendarId. A database that cannot be read gives what was read
    // before the failure and a log line naming it.
    std::vector<CalendarItem> LoadCalendarEvents(const stParentChildRelationShip& node);
    // The same for a task node.
    std::vector<TasksItem> LoadCalendarTasks(const stParentChildRelationShip& node);

    // The reader's part of the save of a calendar node: hands sink every event of its calendar, one
    // appointment request each; a changed occurrence of a series is an appointment of its own and taken out
    // of the series. A database that cannot be read is one failure naming it; what was read before is handed
    // on.
    void SaveCalendarEvents(const stParentChildRelationShip& node, NodeItemSink& sink);
    // The reader's part of the save of a task node: hands sink every to-do of its calendar, one task
    // request each.
    void SaveCalendarTasks(const stParentChildRelationShip& node, NodeItemSink& sink);
    // The reader's part of a save: address books (ReadAddressBookItems), and calendar and task nodes of a
    // client whose calendar databases it reads (SavesCalendarDatabases), through SaveCalendarEvents and
    // SaveCalendarTasks. One reader serves a whole
    // save, so each calendar database is read once however many of its nodes are ticked.
    bool SavesNodeKind(int kind) const override;
    void ReadNodeItems(const stParentChildRelationShip& node, NodeItemSink& sink) override;
    int64_t CountNodeItems(const stParentChildRelationShip& node) override;

    // Mork address books: a node's view load and save read its book as every client's is read
    // (contacts/AddressBookNode.h), so the reader keeps no cards or lists of its own.

private:
    // The registrations of one profile's preference file, with the standard books of the client.
    struct ProfileRegistrations
    {
        std::vector<CalendarRegistryEntry> arrCalendars;
        std::vector<AddressBookRegistryEntry> arrBooks;
    };
    // Read at first use and kept for the build; an empty path gives the standard books alone.
    const ProfileRegistrations& RegistrationsOf(const std::string& prefsPath, bool morkLayout);

    // The database of a calendar or task node, read once per reader.
    const CalendarData& ReadCalendarNode(const stParentChildRelationShip& node);
    // Whether an event or to-do of calendarId belongs to the node.
    static bool BelongsToNode(const stParentChildRelationShip& node, const std::string& calendarId);
    // A calendar or task node fills its view's items in the shared state, replacing what was shown.
    void FillCalendarView(const stParentChildRelationShip& node);
    void FillTasksView(const stParentChildRelationShip& node);
    void CollectFoldersIn(const std::string& folder);
    // Records every address-book file a walked profile's preference file registers that the walk did not
    // take by its name; names each registration that is not read, and a preference file that cannot be.
    void CollectRegisteredBooks();
    bool IsProfileFamily() const;
    bool IsChosenFolder(const std::string& folder) const;
    void BuildTree(bool morkLayout);
    void PlaceEntry(const BasicInfo& entry, std::string name, const std::string& parentPath, TreeItem parent,
                    bool morkLayout);
    // The calendar and task nodes of a calendar database: one per calendar of the database that holds
    // events, one per calendar that holds to-dos; both for every calendar when it cannot be read.
    void PlaceCalendarNodes(const BasicInfo& entry, TreeItem parent, bool morkLayout);
    // text: the node's third text (a calendar or task node's calendar id).
    TreeItem AddNode(const std::string& name, const std::string& path, int flag, int kind, TreeItem parent,
                     const std::string& text = std::string());
    // An address book, calendar or task list node under parent, named so that no node placed under
    // parent has the name: its own name, else followed by its profile's folder name or by own (its file's
    // or calendar's), in parentheses. Logs the row of what it stands for; holds: what it holds.
    TreeItem AddItemNode(const std::string& name, const std::string& own, const BasicInfo& entry, int kind,
                         TreeItem parent, const std::string& text = std::string(),
                         const std::string& holds = std::string());

    ConversionState& m_state;
    IFrameServices& m_frame;
    CMailboxEngine m_engine;
    std::string m_strRoot; // the walked folder, without a trailing separator
    PreferenceFileChoice m_prefsChoice;
    // Every "prefs.js" the walk met, by the folder holding it: each is a profile's own.
    std::map<std::string, std::string> m_mapProfilePrefs;
    std::map<std::string, ProfileRegistrations> m_mapRegistrations;
    // The nodes placed under each parent node by name, with the folder of the profile each came from
    // (empty for mail), so that no two books, calendars or task lists show (and save into) one name.
    std::map<std::pair<TreeItem, std::string>, std::string> m_mapPlacedNames;
    // Each calendar database this reader has read, by path: a save hands every ticked calendar and task
    // node to one reader, and the nodes of a profile share one database file.
    std::map<std::string, CalendarData> m_mapCalendarData;
};

} // namespace velquin
