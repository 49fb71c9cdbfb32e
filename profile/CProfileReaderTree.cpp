// The profile folder tree: turns the depth table of the walk into nodes below the scan root, level by
// level, so that a parent is always placed before its children.
//
// Invariants of one build:
//  1. m_arrRelations maps every placed or merged entry's full path to the node that stands for it; a
//     child finds its parent there by its own path's parent part.
//  2. m_arrRemoveOne holds the entries placed or merged on the level being built: a folder "X.sbd" (the
//     sub-folders of mailbox X) and same-named first-level folders of several profiles merge into the
//     node already placed for that name and parent.
//  3. Folders directly inside the chosen folder (the profile folders of a Profiles folder, or a
//     profile's own Mail folder) are not shown; their contents hang under the scan root. Files directly
//     inside it are shown, so choosing a profile folder keeps its own mailboxes and address books.
#include "profile/CProfileReader.h"
#include "profile/CalendarDatabaseIds.h"
#include "profile/ProfilePaths.h"
#include "records/MailClientTable.h"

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
    return m_state.m_scan.m_hLastInsertedItem;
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

        const std::string& prefs = s.m_selection.m_strPrefsPath;
        if (morkLayout)
        {
            if (!prefs.empty())
                ReadProfilePrefs(prefs);
            // The Mork books keep their standard names whatever the preference file calls them.
            for (auto& book : m_vecAddressBookRegistry)
            {
                if (book.FileName == "history.mab")
                    book.Name = "Collected Addresses";
                else if (book.FileName == "abook.mab")
                    book.Name = "Personal Address Book";
            }
        }
        else
        {
            if (!prefs.empty())
                ReadRegistrations(prefs);
            if (const std::string extension = ProfileBookExtension(s.m_selection); !extension.empty())
            {
                m_vecAddressBookRegistry.push_back({"Personal Address Book", "abook." + extension});
                m_vecAddressBookRegistry.push_back({"Collected Addresses", "history." + extension});
            }
        }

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
                    if (EqualsNoCase(placed.strFirst, name) && EqualsNoCase(placed.strSecond, parentPath))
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
    catch (const std::exception&)
    {
        // The nodes placed so far stay.
    }
}

void CProfileReader::PlaceEntry(const BasicInfo& entry, std::string name, const std::string& parentPath,
                                TreeItem parent, bool morkLayout)
{
    ConversionState& s = m_state;
    bool registered = false;
    if (!morkLayout && entry.nKind == kFolderCalendar)
    {
        // One calendar node and one task node per registered calendar that owns items of that kind; the
        // database file itself is no node. Each node keeps its calendar's id: two calendars may share a
        // name, and each must show and save its own items.
        const CalendarDatabaseIds ids = ReadCalendarDatabaseIds(entry.strPath);
        if (!ids.strError.empty())
        {
            // Which calendars it holds cannot be known: the file itself is the node, so that the calendar
            // does not vanish from the tree and its save fails by name.
            m_frame.AddLogLine("Calendar database " + entry.strPath + " could not be read: " + ids.strError);
            AddNode(LastPart(entry.strPath), entry.strPath, 0, kFolderCalendar, parent);
        }
        for (const auto& calendar : m_vecCalendarRegistry)
        {
            if (ids.setEventCalendars.count(calendar.Id))
                AddNode(calendar.Name, entry.strPath, 0, kFolderCalendar, parent, calendar.Id);
            if (ids.setTodoCalendars.count(calendar.Id))
                AddNode(calendar.Name.empty() ? std::string() : calendar.Name + " Task", entry.strPath, 0,
                        kFolderTasks, parent, calendar.Id);
        }
        return;
    }
    // A registration names the book; one without a description leaves the file's own name.
    bool known = false; // registered, with a name or without
    for (const auto& book : m_vecAddressBookRegistry)
    {
        known = known || book.FileName == name;
        if (morkLayout && (book.Name == "pab" || book.Name == "history"))
            continue;
        if (!book.Name.empty() && book.FileName == name)
        {
            name = book.Name;
            registered = true;
            break;
        }
    }
    std::string display = name;
    if (!morkLayout)
    {
        // The walk takes only files named as address books ("abook-2.sqlite", "history.mab"), never the
        // browser's or the calendar's databases. One the preference file does not name is still the
        // user's: a book of either kind is shown under its file name, and the log says which it is.
        if (!known && entry.nKind == kFolderContacts)
            m_frame.AddLogLine("Address book " + entry.strPath +
                               " is not registered in the profile's preference file; shown as \"" +
                               StripExtension(name) + "\"");
        // Only address books and calendars are named after their files; mailboxes and folders carry
        // folder names, where a dot is part of the name ("pop.example.com").
        if (!registered && entry.nKind != kFolderMail)
            display = StripExtension(name);
    }
    const TreeItem item = AddNode(display, entry.strPath, entry.nEmpty, entry.nKind, parent);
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

} // namespace velquin
