// The profile walk: records every mailbox file, every folder with a mailbox below it, every address book
// and calendar database of the chosen folder, and finds the preference file.
//
// Entries are visited in byte order of their names, so that "first" and "nearest" mean the same on every
// file system, and links are never followed: a link to a folder could make the walk endless, and a link
// to a file or folder outside the chosen folder would have its content read as the profile's own. A folder
// that cannot be listed, a pipe, socket or device, a file named like a mailbox that cannot be read, and
// mail in UTF-16 are passed over by name: the saves count them as not saved.
#include "contacts/PrefsAddressBooks.h"
#include "engine/PassedOverLinks.h"
#include "engine/ScanInputNotes.h"
#include "engine/TimeText.h"
#include "platform/InputFolder.h"
#include "platform/PathText.h"
#include "profile/CProfileReader.h"
#include "profile/ProfilePaths.h"

#include <algorithm>
#include <unordered_set>

namespace velquin
{
using namespace profile_paths;

namespace
{

struct DirEntry
{
    std::string strName;
    bool bFolder = false;
    bool bLink = false;    // passed over, never followed
    bool bSpecial = false; // a pipe, socket or device: passed over, never opened
};

// The folder's files, sub-folders, links and special files by name. A link is never taken for what it
// leads to, a file as little as a folder: the walk reads nothing outside the chosen folder. A folder that
// cannot be listed is empty, and error (when given) says why.
std::vector<DirEntry> SortedEntries(const std::string& folder, std::string* error = nullptr)
{
    std::vector<DirEntry> entries;
    std::error_code ec;
    for (InputEntry& entry : ListInputFolder(folder, &ec))
        entries.push_back({std::move(entry.strName), entry.nKind == InputEntryKind::Folder,
                           entry.nKind == InputEntryKind::Link, entry.nKind == InputEntryKind::Other});
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.strName < b.strName; });
    if (ec && error)
        *error = InputListError(ec);
    return entries;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Address books are known by their file names: "abook*", "history*" (not the browser's
// "formhistory.sqlite") and "impab*". Only the name is searched, so a folder name cannot turn every
// database below it into an address book.
bool IsAddressBookName(const std::string& name)
{
    const bool impab = Contains(name, "impab");
    const bool book = Contains(name, "abook") || impab || Contains(name, "history");
    return (book && !Contains(name, "formhistory")) || impab;
}

std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The names these clients give their mailbox files: no extension, a number with one dot ("12.5"), or a
// mailbox extension. Such a file that cannot be read, or that holds one message without a From_ line, may
// be mail the scan cannot take: it is named. Other files of a profile are its own (indexes, databases,
// settings) and are no mail when they are no mailbox.
bool IsMailboxName(const std::string& name)
{
    const std::string extension = Extension(name);
    return name.find('.') == std::string::npos || IsNumberWithOneDot(name) ||
           EqualsNoCase(extension, "mbox") || EqualsNoCase(extension, "mbx");
}

} // namespace

void CProfileReader::CollectFolders(const std::string& folder)
{
    m_strRoot = StripTrailingSeparators(folder);
    m_prefsChoice = {};
    m_mapProfilePrefs.clear();
    try
    {
        CollectFoldersIn(m_strRoot);
    }
    catch (const std::exception& error)
    {
        // The entries recorded so far stay, as after a stop, and the rest is named.
        NoteScanEndedOnError(m_state.m_scan, m_frame, m_strRoot, error);
    }
    CollectRegisteredBooks();
    if (m_state.m_selection.m_strPrefsPath.empty())
        m_state.m_selection.m_strPrefsPath = m_prefsChoice.Chosen();
}

bool CProfileReader::IsChosenFolder(const std::string& folder) const
{
    return folder == m_strRoot;
}

void CProfileReader::CollectFoldersIn(const std::string& folder)
{
    m_frame.UpdateProgress();
    const std::string parent = IsChosenFolder(folder) ? m_state.m_selection.m_strSelectedPath : folder;
    std::string error;
    const std::vector<DirEntry> entries = SortedEntries(folder, &error);
    std::vector<std::string> special;
    for (const DirEntry& entry : entries)
        if (entry.bSpecial)
            special.push_back(Join(folder, entry.strName));
    NoteFolderListing(m_state.m_scan, m_frame, folder, error, special);
    for (const DirEntry& entry : entries)
    {
        m_state.m_selection.m_nValidMailbox = 1;
        m_state.m_outcome.m_strLogTime = GetCurrentTimeText();
        if (m_state.m_job.m_bStopProcess)
            break;
        const std::string path = Join(folder, entry.strName);
        if (entry.bLink)
        {
            ReportLinkPassedOver(m_state, m_frame, path);
            continue;
        }
        if (entry.bSpecial)
            continue;
        if (!entry.bFolder)
        {
            MailFileProbe probe;
            const bool mailbox = IsMboxFile(m_state, path, &probe) == 1;
            if (mailbox)
            {
                m_frame.AddLogLine(path);
                RecordScannedFile(m_state.m_scan, path, probe.state);
            }
            else if (IsProfileFamily() && !m_state.m_job.m_bStopProcess &&
                     ((IsMailboxName(entry.strName) &&
                       (probe.kind == MailFileKind::Unreadable || probe.kind == MailFileKind::Message)) ||
                      probe.bUtf16Mail))
                NotePassedOver(m_state.m_scan, m_frame, path, probe.Why());
            const std::string extension = Extension(entry.strName);
            if (extension == "sqlite" || extension == "mab")
            {
                // Address books and calendars are files: nothing below them, so their flag is 0.
                if (IsAddressBookName(entry.strName))
                    m_state.m_scan.m_arrHierarchy.push_back(
                        {m_state.m_selection.m_strSelectedPath, path, 0, kFolderContacts});
                else if (Contains(path.substr(m_strRoot.size()), "calendar-data"))
                    m_state.m_scan.m_arrHierarchy.push_back(
                        {m_state.m_selection.m_strSelectedPath, path, 0, kFolderCalendar});
            }
            else if (extension == "js")
            {
                m_prefsChoice.Consider(path, entry.strName);
                // Each profile keeps its own: the books and calendars beside and below it are named by it.
                if (entry.strName == "prefs.js")
                    m_mapProfilePrefs.emplace(folder, path);
            }
            if (!mailbox)
                continue;
        }
        m_bFolderHasMailbox = 0;
        if (entry.bFolder)
            CollectMailboxFiles(path);
        // Attachment folders that some clients keep beside their mailboxes are no mail folders.
        const bool attachments = EqualsNoCase(entry.strName, "Attachments");
        if ((m_bFolderHasMailbox || !entry.bFolder) && !attachments)
            m_state.m_scan.m_arrHierarchy.push_back({parent, path, m_bFolderHasMailbox, kFolderMail});
        if (entry.bFolder && !attachments)
            CollectFoldersIn(path);
    }
}

namespace
{

// What stands at the registered path rel below the profile folder, looked at one component at a time
// without following a link: the walk reads nothing a link leads to, and a registration must not either.
enum class RegisteredPlace
{
    File,
    Folder,
    Missing,
    Link,    // the path is, or goes through, a link
    Outside, // an absolute path, or one that climbs out of the profile folder with ".."
    Other,   // a pipe, socket or device: never opened
};

RegisteredPlace LookAtRegisteredPath(const std::filesystem::path& profile, const std::string& registered,
                                     std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path rel = fs::path(registered).lexically_normal();
    if (rel.empty() || rel.is_absolute() || rel.has_root_name() || *rel.begin() == "..")
    {
        path = rel.is_absolute() ? registered : (profile / registered).string();
        return RegisteredPlace::Outside;
    }
    fs::path at = profile;
    for (const fs::path& part : rel)
    {
        if (part.empty() || part == ".")
            continue;
        at /= part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (fs::is_symlink(status))
        {
            path = at.string();
            return RegisteredPlace::Link;
        }
        if (!fs::exists(status))
        {
            path = (profile / rel).string();
            return RegisteredPlace::Missing;
        }
    }
    path = at.string();
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(at, ec);
    return fs::is_regular_file(status) ? RegisteredPlace::File
           : fs::is_directory(status)  ? RegisteredPlace::Folder
                                       : RegisteredPlace::Other;
}

} // namespace

void CProfileReader::CollectRegisteredBooks()
{
    // A profile may keep books under any file name its preference file registers ("good.sqlite" made by
    // an add-on, a book moved into a sub-folder): the walk knows books only by their usual names, so
    // each registration of each profile is looked up here. One that is not read is named with why.
    std::unordered_set<std::string> recorded;
    for (const stParentChildHierarchy& entry : m_state.m_scan.m_arrHierarchy)
        recorded.insert(entry.strPath);
    for (const auto& [folder, prefsPath] : m_mapProfilePrefs)
    {
        if (m_state.m_job.m_bStopProcess)
            return;
        std::string error;
        const std::vector<UserPref> prefs = ReadUserPrefs(prefsPath, &error);
        if (!error.empty())
        {
            NotePassedOver(m_state.m_scan, m_frame, prefsPath,
                           "prefs.js could not be read (" + error +
                               "): the address books it registers under other than their usual names are "
                               "not known");
            continue;
        }
        for (const AddressBookRegistryEntry& book : AddressBookRegistrations(prefs))
        {
            if (book.FileName.empty())
                continue;
            std::string path;
            const RegisteredPlace place = LookAtRegisteredPath(folder, book.FileName, path);
            const std::string what = "the address book \"" + (book.Name.empty() ? book.FileName : book.Name) +
                                     "\" that " + prefsPath + " registers";
            switch (place)
            {
            case RegisteredPlace::File:
                if (recorded.insert(path).second)
                    m_state.m_scan.m_arrHierarchy.push_back(
                        {m_state.m_selection.m_strSelectedPath, path, 0, kFolderContacts});
                break;
            case RegisteredPlace::Missing:
                // Nothing to read, so nothing lost: a directory registered without a local copy (an LDAP
                // server not kept offline) has no file.
                m_frame.AddLogWarning("No file " + path + " for " + what + "; nothing to read");
                break;
            case RegisteredPlace::Link:
                m_frame.AddLogWarning("Not read: " + what + ": " + path +
                                      " is a link, and links are not followed");
                break;
            case RegisteredPlace::Outside:
                NotePassedOver(m_state.m_scan, m_frame, path,
                               what + " lies outside the profile folder " + folder + " and is not read");
                break;
            case RegisteredPlace::Folder:
                NotePassedOver(m_state.m_scan, m_frame, path, what + " is a folder, not a book file");
                break;
            case RegisteredPlace::Other:
                NotePassedOver(m_state.m_scan, m_frame, path,
                               what + " is no regular file (a pipe, socket or device) and is not opened");
                break;
            }
        }
    }
}

void CProfileReader::CollectMailboxFiles(const std::string& folder)
{
    m_bFolderHasMailbox = 0;
    if (!IsProfileFamily() || m_state.m_job.m_bStopProcess)
        return;
    const std::vector<DirEntry> entries = SortedEntries(folder);
    // Mailbox files carry no extension, or are numbered like "12.5"; index files and others are not
    // opened at all.
    for (const DirEntry& entry : entries)
    {
        if (entry.bFolder || entry.bLink || entry.bSpecial ||
            !(entry.strName.find('.') == std::string::npos || IsNumberWithOneDot(entry.strName)))
            continue;
        if (IsMboxFile(m_state, Join(folder, entry.strName)) == 1)
        {
            m_bFolderHasMailbox = 1;
            return;
        }
    }
    for (const DirEntry& entry : entries)
    {
        if (!entry.bFolder)
            continue;
        CollectMailboxFiles(Join(folder, entry.strName));
        if (m_bFolderHasMailbox)
            return;
    }
}

void CProfileReader::ComputeFolderDepths()
{
    const std::string root =
        m_strRoot.empty() ? StripTrailingSeparators(m_state.m_selection.m_strSelectedPath) : m_strRoot;
    // Entries directly inside the chosen folder have the base depth.
    const int base = CountSeparators(root) + (!root.empty() && root.back() == kSep ? 0 : 1);
    m_state.m_scan.m_nMinFolderDepth = base;
    m_state.m_scan.m_nMaxFolderDepth = base;
    for (const auto& entry : m_state.m_scan.m_arrHierarchy)
    {
        if (m_state.m_job.m_bStopProcess)
            break;
        const int depth = CountSeparators(entry.strPath);
        m_state.m_scan.m_nMaxFolderDepth = std::max(m_state.m_scan.m_nMaxFolderDepth, depth);
        m_state.m_scan.m_arrBasicInfo.push_back(
            {entry.strPath, std::string(), depth, entry.nEmpty, entry.nKind});
    }
}

} // namespace velquin
