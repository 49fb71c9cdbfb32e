// The profile folder tree: turns the depth table of the walk into nodes below the scan root, level by
// level, so that a parent is always placed before its children.
//
// Invariants of one build:
//  1. m_arrRelations maps every placed or merged entry's full path to the node that stands for it; a
//     child finds its parent there by its own path's parent part.
//  2. m_arrRemoveOne holds the entries placed or merged on the level being built: a folder "X.sbd" (the
//     sub-folders of mailbox X) and same-named first-level folders of several profiles merge into the
//     node already placed for that name and parent. Only folders merge: a file (a mailbox, a book, a
//     calendar database) holds items of its own, which a merged entry would never save.
//  3. Folders directly inside the chosen folder (the profile folders of a Profiles folder, or a
//     profile's own Mail folder) are not shown; their contents hang under the scan root. Files directly
//     inside it are shown, so choosing a profile folder keeps its own mailboxes and address books.
//  4. Each book, calendar and task list is named by the registrations of its own profile's preference
//     file (PrefsFileOf), and no two of them share a name under one parent node (m_mapPlacedNames): the
//     save makes one store folder per name, so two would be merged into one.
//  5. Every calendar of a calendar database gets its nodes, registered or not: a database whose
//     calendars cannot be listed gets nodes that stand for all of them (kEveryCalendarId).
#include "contacts/AddressBookNode.h"
#include "contacts/PrefsAddressBooks.h"
#include "engine/ScanInputNotes.h"
#include "profile/CProfileReader.h"
#include "profile/CalendarDatabaseIds.h"
#include "profile/PrefsRegistrations.h"
#include "profile/ProfilePaths.h"
#include "state/MailClientTable.h"

#include <set>

namespace velquin
{
using namespace profile_paths;

namespace
{

const stParentChildRelationShip* FindRelation(const std::vector<stParentChildRelationShip>& relations,
                                              const std::string& path)
{
    if (path.empty())
        return nullptr;
    for (const auto& relation : relations)
        if (relation.strPath == path)
            return &relation;
    return nullptr;
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
        if (EqualsNoCase(name, candidate))
            return true;
    return false;
}

std::string StripExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// What a book's log row says it is.
std::string BookFormatText(ContactsReader reader)
{
    switch (reader)
    {
    case ContactsReader::SqliteDatabase:
        return "Format: SQLite address book";
    case ContactsReader::Mork:
        return "Format: Mork address book";
    case ContactsReader::OperaHotlist:
        return "Format: Opera hotlist";
    case ContactsReader::TextFile:
    case ContactsReader::MozillaExport:
        break;
    }
    return "Format: text export";
}

// path below folder ("books/team.sqlite"); empty when it does not lie below it.
std::string RelativeTo(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != kSep)
        return std::string();
    return path.substr(folder.size() + 1);
}

bool SameRelativePath(const std::string& registered, const std::string& below)
{
    return std::filesystem::path(registered).lexically_normal() == std::filesystem::path(below);
}

bool HasExtensionNoCase(const std::string& name, const std::string& extension)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && EqualsNoCase(name.substr(dot + 1), extension);
}

} // namespace

void CProfileReader::BuildFolderTree()
{
    BuildTree(false);
}

void CProfileReader::BuildMorkFolderTree()
{
    BuildTree(true);
}

std::string CProfileReader::PrefsFileOf(const std::string& path) const
{
    if (m_mapProfilePrefs.empty())
        return m_state.m_selection.m_strPrefsPath;
    for (std::string folder = ParentPart(path); folder.size() >= m_strRoot.size() && !folder.empty();
         folder = ParentPart(folder))
    {
        if (const auto found = m_mapProfilePrefs.find(folder); found != m_mapProfilePrefs.end())
            return found->second;
        if (folder == m_strRoot)
            break;
    }
    return std::string();
}

const CProfileReader::ProfileRegistrations& CProfileReader::RegistrationsOf(const std::string& prefsPath,
                                                                            bool morkLayout)
{
    const auto known = m_mapRegistrations.find(prefsPath);
    if (known != m_mapRegistrations.end())
        return known->second;
    ProfileRegistrations& r = m_mapRegistrations[prefsPath];
    const std::vector<UserPref> prefs =
        prefsPath.empty() ? std::vector<UserPref>() : ReadUserPrefs(prefsPath);
    if (morkLayout)
    {
        r.arrCalendars = CalendarRegistrations(prefs);
        r.arrBooks = AddressBookRegistrations(prefs);
        // The Mork books keep their standard names whatever the preference file calls them.
        for (auto& book : r.arrBooks)
        {
            if (book.FileName == "history.mab")
                book.Name = "Collected Addresses";
            else if (book.FileName == "abook.mab")
                book.Name = "Personal Address Book";
        }
        return r;
    }
    switch (ChosenProfilePrefs(m_state.m_selection))
    {
    case ProfilePrefs::Current:
        r.arrCalendars = CalendarRegistrations(prefs);
        r.arrBooks = AddressBookRegistrations(prefs);
        break;
    case ProfilePrefs::Spicebird:
        r.arrCalendars = CalendarRegistrationsByIdValues(prefs);
        r.arrBooks = AddressBookRegistrations(prefs);
        break;
    case ProfilePrefs::None:
        break;
    }
    if (const std::string extension = ProfileBookExtension(m_state.m_selection); !extension.empty())
    {
        r.arrBooks.push_back({"Personal Address Book", "abook." + extension});
        r.arrBooks.push_back({"Collected Addresses", "history." + extension});
    }
    return r;
}

TreeItem CProfileReader::AddNode(const std::string& name, const std::string& path, int flag, int kind,
                                 TreeItem parent, const std::string& text)
{
    stParentChildRelationShip node;
    node.strName = name;
    node.strPath = path;
    node.strText = text;
    node.hParent = parent;
    node.nEmpty = flag;
    node.nKind = kind;
    m_state.m_scan.m_bInsertUnderParent = parent != m_state.m_scan.m_hScanRootItem;
    m_state.m_scan.m_hInsertParentItem = parent;
    m_state.m_scan.m_hLastInsertedItem = m_frame.AddFolderToTree(node);
    m_mapPlacedNames.emplace(std::make_pair(parent, name), std::string());
    return m_state.m_scan.m_hLastInsertedItem;
}

TreeItem CProfileReader::AddItemNode(const std::string& name, const std::string& own, const BasicInfo& entry,
                                     int kind, TreeItem parent, const std::string& text,
                                     const std::string& holds)
{
    const std::string profile = LastPart(ParentPart(PrefsFileOf(entry.strPath)));
    std::string unique = name;
    const auto taken = [&](const std::string& candidate) {
        return m_mapPlacedNames.find({parent, candidate});
    };
    if (auto other = taken(unique); other != m_mapPlacedNames.end())
    {
        // A book or calendar of another profile is told apart by the profile; one of the same profile by
        // its own file or calendar.
        const std::string qualifier = !profile.empty() && other->second != profile ? profile : own;
        unique = name + " (" + qualifier + ")";
        for (int n = 2; taken(unique) != m_mapPlacedNames.end(); ++n)
            unique = name + " (" + qualifier + " " + std::to_string(n) + ")";
    }
    const TreeItem item = AddNode(unique, entry.strPath, 0, kind, parent, text);
    m_mapPlacedNames[{parent, unique}] = profile;
    std::error_code ec;
    const auto size = std::filesystem::file_size(entry.strPath, ec);
    const char* what = kind == kFolderContacts ? "Address book"
                       : kind == kFolderTasks  ? "Task list"
                                               : "Calendar";
    m_frame.AddLogItemsLine(
        {std::string(what) + " \"" + unique + "\"", entry.strPath, ec ? -1 : int64_t(size), holds, kind});
    return item;
}

void CProfileReader::BuildTree(bool morkLayout)
{
    ConversionState& s = m_state;
    try
    {
        s.m_scan.m_hInitialFolderItem = 0;
        stParentChildRelationShip root;
        root.hItem = s.m_scan.m_hScanRootItem;
        s.m_scan.m_arrRelations.push_back(root);

        // Each profile's registrations are read when its first book or calendar is placed.
        m_mapRegistrations.clear();
        m_mapPlacedNames.clear();

        const int base = s.m_scan.m_nMinFolderDepth;
        for (int level = base; level <= s.m_scan.m_nMaxFolderDepth + 2 && !s.m_job.m_bStopProcess; ++level)
        {
            for (size_t i = 0; i < s.m_scan.m_arrBasicInfo.size() && !s.m_job.m_bStopProcess; ++i)
            {
                const BasicInfo entry = s.m_scan.m_arrBasicInfo[i];
                s.m_scan.m_bInsertUnderParent = 0;
                s.m_scan.m_hInsertParentItem = 0;
                if (entry.nDepth != level)
                    continue;
                const bool folder = entry.nKind == kFolderMail && entry.nEmpty == 1;

                // Parent: one level below the chosen folder everything hangs under the scan root (so the
                // first levels of several profiles merge), unless the parent is a mailbox's ".sbd" folder
                // merged on the level above.
                const std::string ownParent = ParentPart(entry.strPath);
                std::string parentPath;
                TreeItem parent = s.m_scan.m_hScanRootItem;
                if (level > base)
                {
                    if (const auto* found = FindRelation(s.m_scan.m_arrRelations, ownParent))
                    {
                        parentPath = ownParent;
                        parent = found->hItem;
                    }
                    else if (level > base + 1)
                        parentPath = ownParent;
                }

                std::string name = LastPart(entry.strPath);
                if (HasExtensionNoCase(name, "sbd"))
                    name = StripExtension(name);

                const stRemoveOne* merged = nullptr;
                for (const auto& placed : s.m_scan.m_arrRemoveOne)
                    if (folder && EqualsNoCase(placed.strFirst, name) &&
                        EqualsNoCase(placed.strSecond, parentPath))
                    {
                        merged = &placed;
                        break;
                    }
                if (merged)
                {
                    const TreeItem item = merged->hItem;
                    stParentChildRelationShip relation;
                    relation.strName = name;
                    relation.strPath = entry.strPath;
                    relation.hItem = item;
                    relation.hParent = parent;
                    s.m_scan.m_arrRelations.push_back(relation);
                    s.m_scan.m_arrRemoveOne.push_back({name, parentPath, item});
                    continue;
                }
                if (level == base && folder)
                    continue;
                PlaceEntry(entry, name, parentPath, parent, morkLayout);
            }
            s.m_scan.m_arrRemoveOne.clear();
        }
    }
    catch (const std::exception& error)
    {
        // The nodes placed so far stay; the rest of the chosen folder is named.
        NoteScanEndedOnError(s.m_scan, m_frame,
                             m_strRoot.empty() ? s.m_selection.m_strSelectedPath : m_strRoot, error);
    }
}

void CProfileReader::PlaceEntry(const BasicInfo& entry, std::string name, const std::string& parentPath,
                                TreeItem parent, bool morkLayout)
{
    ConversionState& s = m_state;
    if (entry.nKind == kFolderCalendar)
    {
        // Calendar and task nodes hang under the entry's parent and are no parent of anything.
        PlaceCalendarNodes(entry, parent, morkLayout);
        return;
    }
    TreeItem item = 0;
    if (entry.nKind == kFolderContacts)
    {
        // A registration of the book's own profile names it; one without a description leaves the file's
        // own name.
        bool known = false, registered = false; // registered with a name or without; with a name
        const std::string prefsPath = PrefsFileOf(entry.strPath);
        // A registration may name a file in a sub-folder of its profile ("books/team.sqlite").
        const std::string below = RelativeTo(ParentPart(prefsPath), entry.strPath);
        for (const auto& book : RegistrationsOf(prefsPath, morkLayout).arrBooks)
        {
            const bool same =
                book.FileName == name || (!below.empty() && SameRelativePath(book.FileName, below));
            known = known || same;
            if (morkLayout && (book.Name == "pab" || book.Name == "history"))
                continue;
            if (!book.Name.empty() && same)
            {
                name = book.Name;
                registered = true;
                break;
            }
        }
        std::string display = name;
        if (!morkLayout)
        {
            // The walk takes only files named as address books ("abook-2.sqlite", "history.mab"), never
            // the browser's or the calendar's databases. One the preference file does not name is still
            // the user's: a book of either kind is shown under its file name, and the log says which.
            if (!known)
                m_frame.AddLogWarning("Address book " + entry.strPath +
                                      " is not registered in the profile's preference file; shown as \"" +
                                      StripExtension(name) + "\"");
            if (!registered)
                display = StripExtension(name);
        }
        item = AddItemNode(display, LastPart(entry.strPath), entry, entry.nKind, parent, std::string(),
                           BookFormatText(ContactsReaderFor(s.m_selection, entry.strPath)));
    }
    else
        item = AddNode(name, entry.strPath, entry.nEmpty, entry.nKind, parent);
    const bool initial = morkLayout ? IsOneOf(name, {"Inbox", "Sent Mail", "Outbox", "Sent"})
                                    : IsOneOf(name, {"Inbox", "Sent Mail", "Sent"});
    if (!s.m_scan.m_hInitialFolderItem && initial)
        s.m_scan.m_hInitialFolderItem = item;
    stParentChildRelationShip relation;
    relation.strName = name;
    relation.strPath = entry.strPath;
    relation.hItem = item;
    relation.hParent = parent;
    relation.nEmpty = entry.nEmpty;
    relation.nKind = entry.nKind;
    s.m_scan.m_arrRelations.push_back(relation);
    s.m_scan.m_arrRemoveOne.push_back({name, parentPath, item});
}

namespace
{

std::string CountText(const char* what, size_t count)
{
    return std::string(what) + std::to_string(count);
}

} // namespace

void CProfileReader::PlaceCalendarNodes(const BasicInfo& entry, TreeItem parent, bool morkLayout)
{
    const CalendarDatabaseIds ids = ReadCalendarDatabaseIds(entry.strPath);
    const std::string file = LastPart(entry.strPath);
    if (!ids.strError.empty() || morkLayout)
    {
        // The database as one calendar and one task list, by its file name. The Mork layout shows it so;
        // a database whose calendars cannot be listed is shown so, that none of them vanishes from the
        // tree, and its save names the reason.
        const bool read = ids.strError.empty();
        const std::string why = "Calendar database " + entry.strPath + " " + ids.strError;
        if (!read)
            m_frame.AddLogWarning(why + "; its calendars are shown as \"" + file +
                                  "\" and its task lists as \"" + file + " Task\"");
        size_t events = 0, todos = 0;
        for (const auto& [id, count] : ids.mapEventCalendars)
            events += count;
        for (const auto& [id, count] : ids.mapTodoCalendars)
            todos += count;
        const std::string notRead = "not read: " + why;
        if (!read || events > 0 || todos == 0)
            AddItemNode(file, file, entry, kFolderCalendar, parent, kEveryCalendarId,
                        read ? CountText("Total events: ", events) : notRead);
        if (!read || todos > 0)
            AddItemNode(file + " Task", file, entry, kFolderTasks, parent, kEveryCalendarId,
                        read ? CountText("Total tasks: ", todos) : notRead);
        return;
    }
    // One calendar node and one task node per calendar that owns items of that kind, in the order the
    // profile registers them; the database file itself is no node. Each node keeps its calendar's id:
    // two calendars may share a name, and each must show and save its own items. A calendar registered
    // twice is placed once.
    std::set<std::string> placed;
    const auto place = [&](const std::string& id, const std::string& name)
    {
        if (!placed.insert(id).second)
            return;
        if (const auto e = ids.mapEventCalendars.find(id); e != ids.mapEventCalendars.end())
            AddItemNode(name, id, entry, kFolderCalendar, parent, id, CountText("Total events: ", e->second));
        if (const auto t = ids.mapTodoCalendars.find(id); t != ids.mapTodoCalendars.end())
            AddItemNode(name + " Task", id, entry, kFolderTasks, parent, id,
                        CountText("Total tasks: ", t->second));
    };
    for (const auto& calendar : RegistrationsOf(PrefsFileOf(entry.strPath), false).arrCalendars)
        if (!calendar.Name.empty())
            place(calendar.Id, calendar.Name);
    // A calendar the preference file does not register (one unsubscribed, whose items stay in the
    // database, or a profile copied without its preference file) is shown under its id: nothing the
    // database holds is left out of the tree.
    std::set<std::string> all;
    for (const auto& [id, count] : ids.mapEventCalendars)
        all.insert(id);
    for (const auto& [id, count] : ids.mapTodoCalendars)
        all.insert(id);
    for (const std::string& id : all)
    {
        if (placed.count(id))
            continue;
        const std::string name = id.empty() ? std::string("Calendar") : "Calendar " + id;
        m_frame.AddLogWarning("Calendar database " + entry.strPath + " holds items of the calendar \"" + id +
                              "\", which the profile's preference file does not register; shown as \"" +
                              name + "\"");
        place(id, name);
    }
}

} // namespace velquin
