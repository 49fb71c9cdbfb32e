// The Google Takeout source: the export walk, its nodes, the loads of a selected node (calendar
// attachments downloaded on the way) and the items of its nodes read for a save.
#include "takeout/CGoogleTakeOutReader.h"

#include "calendar/CalendarConversion.h"
#include "calendar/ICalendarReader.h"
#include "contacts/BookItems.h"
#include "contacts/ContactRows.h"
#include "contacts/GoogleContactsCsv.h"
#include "contacts/GoogleVCardContact.h"
#include "engine/CMailboxEngine.h"
#include "engine/GmailLabelIndex.h"
#include "engine/MailFileProbe.h"
#include "engine/PassedOverLinks.h"
#include "engine/PathParts.h"
#include "engine/ScanInputNotes.h"
#include "engine/ScanLogRow.h"
#include "engine/ScanTreeNodes.h"
#include "engine/TimeText.h"
#include "engine/WholeFile.h"
#include "platform/AsciiText.h"
#include "platform/InputFolder.h"
#include "platform/PathText.h"
#include "platform/TempFolders.h"
#include "takeout/GoogleContactCard.h"
#include "takeout/GoogleTasksJson.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

constexpr const char* kTaskSuffix = " Task";

// The text after the last "." of the name in lower case ("VCF" is "vcf": exports made on other systems
// write either); empty when there is none.
std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : LowerAscii(name.substr(dot + 1));
}

// Empty when the file can be opened for reading, else why not.
std::string UnreadableReason(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return std::string();
}

bool IsAttachmentsFolder(const std::string& name)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower == "attachments";
}

// The entries of a folder in name order: its regular files (hidden ones too: a hidden export file is still
// the user's), its sub-folders that are not hidden, its links, which are never followed, and its pipes,
// sockets and devices, which are never opened. error says why the folder could not be listed (empty when
// it was).
struct FolderListing
{
    std::vector<std::string> arrFiles, arrFolders, arrLinks, arrSpecial;
    std::string strError;
};

FolderListing ListFolder(const std::string& folder)
{
    FolderListing listing;
    std::error_code ec;
    for (InputEntry& entry : ListInputFolder(folder, &ec))
    {
        if (entry.nKind == InputEntryKind::Folder)
        {
            if (!entry.strName.starts_with("."))
                listing.arrFolders.push_back(std::move(entry.strName));
        }
        else if (entry.nKind == InputEntryKind::File)
            listing.arrFiles.push_back(std::move(entry.strName));
        else if (entry.nKind == InputEntryKind::Link)
            listing.arrLinks.push_back(std::move(entry.strName));
        else
            listing.arrSpecial.push_back(std::move(entry.strName));
    }
    if (ec)
        listing.strError = InputListError(ec);
    for (auto* names : {&listing.arrFiles, &listing.arrFolders, &listing.arrLinks, &listing.arrSpecial})
        std::sort(names->begin(), names->end(), MessageNameLess);
    return listing;
}

// The list a tasks node stands for: its title is the node's text.
const GoogleTaskList* FindTaskList(const GoogleTasksFile& file, const std::string& title)
{
    for (const GoogleTaskList& list : file.arrLists)
        if (list.strTitle == title)
            return &list;
    return nullptr;
}

// The log's lines of what of a task list reads otherwise than written: its title, elements that are no
// tasks, and its tasks read with repairs (how many, and the first), each task's repairs being named with
// it when it is saved.
void LogTaskListIssues(IFrameServices& frame, const std::string& file, const std::string& name,
                       const GoogleTaskList& list)
{
    const std::string which = "Task file " + file + ", task list \"" + name + "\": ";
    for (const ItemRepair& repair : list.arrRepairs)
        frame.AddLogWarning(which + RepairText(repair));
    for (const ItemRepair& lost : list.arrNotRead)
        frame.AddLogWarning(which + RepairText(lost));
    const auto repaired = [](const GoogleTaskRecord& task) { return !task.arrRepairs.empty(); };
    const auto first = std::find_if(list.arrTasks.begin(), list.arrTasks.end(), repaired);
    if (first == list.arrTasks.end())
        return;
    const size_t count = std::count_if(first, list.arrTasks.end(), repaired);
    frame.AddLogWarning(which + std::to_string(count) + (count == 1 ? " task" : " tasks") +
                        " read with repairs; the first, at byte " + std::to_string(first->nOffset) + ": " +
                        RepairText(first->arrRepairs.front()));
}

// The scheme and server of an address ("https://host:port"), which a connection is asked of.
std::string ServerOf(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    return url.substr(0, url.find_first_of("/?#", scheme + 3));
}

// The components of an iCalendar file that are read as no item, with what they hold.
const std::pair<const char*, const char*> kUnreadComponents[] = {{"VTODO", "to-dos"},
                                                                 {"VJOURNAL", "journal entries"}};

// "its to-dos (VTODO, 2 of them)".
std::string UnreadComponentsText(const char* name, const char* what, size_t count)
{
    return std::string("its ") + what + " (" + name + ", " + std::to_string(count) + " of them)";
}

// Downloaded files are numbered through the whole run, so no two ever share a name.
std::atomic<size_t> g_nDownloadNumber{0};

} // namespace

CGoogleTakeOutReader::CGoogleTakeOutReader(ReaderHandles handles, AttachmentDownloadSettings settings)
    : m_frame(handles.frame), m_bStop(handles.stop), m_progress(std::move(handles.progress)),
      m_downloadSettings(std::move(settings))
{
}

CGoogleTakeOutReader::CGoogleTakeOutReader(ReaderHandles handles, BrowseSections browse,
                                           CMailboxEngine& engine, AttachmentDownloadSettings settings)
    : CGoogleTakeOutReader(std::move(handles), std::move(settings))
{
    m_browse.emplace(browse);
    m_pEngine = &engine;
}

TreeItem CGoogleTakeOutReader::AddNode(stParentChildRelationShip node, TreeItem parent)
{
    return InsertFolderNode(m_browse->scan, m_frame, node, parent);
}

void CGoogleTakeOutReader::StartScan(const std::string& path)
{
    if (!m_browse)
        return;
    std::error_code ec;
    if (!fs::is_directory(path, ec))
    {
        if (fs::is_regular_file(path, ec))
            m_pEngine->ScanGmailLabels(path, std::string(), 0);
        return;
    }
    ScanRecords& scan = m_browse->scan;
    try
    {
        m_browse->job.m_nProgressPhase = 1;
        m_frame.UpdateProgress();
        scan.m_hInitialFolderItem = 0;
        // A new scan: the label index of an earlier one is dropped, so nothing is listed twice.
        scan.m_labelIndex.m_mapMailboxMessages.clear();
        scan.m_labelIndex.m_mapLabelMessages.clear();
        scan.m_labelIndex.m_mapLabelFolderMessages.clear();
        scan.m_labelIndex.m_mapScannedMailboxes.clear();

        const std::string root = StripTrailingSeparators(path);
        std::vector<ExportFolder> folders = CollectExportFolders(root);
        // Children come after their parents in the walk: counting from the end settles every folder's
        // children before the folder.
        for (size_t i = folders.size(); i-- > 0;)
            for (size_t child : folders[i].arrChildren)
                folders[i].bHoldsMailbox = folders[i].bHoldsMailbox || folders[child].bHoldsMailbox;
        AddExportNodes(folders, 0, scan.m_hScanRootItem);
    }
    catch (const std::exception& error)
    {
        // What was added to the tree stays; the rest is named.
        NoteScanEndedOnError(scan, m_frame, path, error);
    }
}

std::vector<CGoogleTakeOutReader::ExportFolder>
CGoogleTakeOutReader::CollectExportFolders(const std::string& root)
{
    ScanRecords& scan = m_browse->scan;
    std::vector<ExportFolder> folders{{root, {}, {}, false}};
    std::vector<size_t> pending{0};
    while (!pending.empty() && !m_bStop)
    {
        const size_t at = pending.back();
        pending.pop_back();
        const std::string folder = folders[at].strPath;
        FolderListing listing = ListFolder(folder);
        m_frame.UpdateProgress();
        for (std::string& name : listing.arrSpecial)
            name = (fs::path(folder) / name).string();
        NoteFolderListing(scan, m_frame, folder, listing.strError, listing.arrSpecial);
        for (const std::string& name : listing.arrLinks)
            ReportLinkPassedOver(scan, m_frame, (fs::path(folder) / name).string());
        for (const std::string& name : listing.arrFiles)
        {
            if (m_bStop)
                break;
            const std::string file = (fs::path(folder) / name).string();
            const std::string extension = Extension(name);
            int kind = kFolderMail;
            if (extension == "vcf" || extension == "csv")
                kind = kFolderContacts;
            else if (extension == "ics")
                kind = kFolderCalendar;
            else if (name.find("Tasks.json") != std::string::npos)
                kind = kFolderTasks;
            else if (extension != "mbox")
            {
                // A file that cannot be read might have been a mailbox, and mail in UTF-16 is one no scan
                // reads: each is named, and every save counts it, not passed over in silence.
                const MailFileProbe probe = ProbeMailFile(file);
                if (probe.kind == MailFileKind::Unreadable || probe.bUtf16Mail)
                    NotePassedOver(scan, m_frame, file, probe.Why());
                if (probe.kind != MailFileKind::Mailbox)
                    continue;
            }
            // A mailbox file without an extension makes its folder a folder of mail.
            if (kind == kFolderMail && name.find('.') == std::string::npos)
                folders[at].bHoldsMailbox = true;
            folders[at].arrFiles.push_back({file, name, kind});
        }
        // Depth first, in name order: the sub-folders go on the stack last name first.
        for (const std::string& name : listing.arrFolders)
            if (!IsAttachmentsFolder(name))
            {
                folders[at].arrChildren.push_back(folders.size());
                folders.push_back({(fs::path(folder) / name).string(), {}, {}, false});
            }
        for (auto child = folders[at].arrChildren.rbegin(); child != folders[at].arrChildren.rend(); ++child)
            pending.push_back(*child);
    }
    return folders;
}

void CGoogleTakeOutReader::AddExportNodes(const std::vector<ExportFolder>& folders, size_t at,
                                          TreeItem parent)
{
    if (m_bStop)
        return;
    ScanRecords& scan = m_browse->scan;
    const ExportFolder& folder = folders[at];
    // A folder that holds mailbox files without an extension (in it or below it) is a node that holds
    // them, so two "Inbox" files of "Old" and "New" are told apart in the tree and in what is saved.
    // Everything else of a folder that is no node goes directly under the scan root.
    TreeItem here = scan.m_hScanRootItem;
    if (at != 0 && folder.bHoldsMailbox)
    {
        here = AddNode({.strName = GetLastPathPart(folder.strPath),
                        .strPath = folder.strPath,
                        .nEmpty = 1,
                        .nKind = kFolderMail},
                       parent);
        NoteInitialFolder(GetLastPathPart(folder.strPath), here);
    }
    for (const ExportFile& file : folder.arrFiles)
    {
        if (m_bStop)
            return;
        if (file.nKind == kFolderMail)
            AddMailboxNodes(file.strPath, Extension(file.strName) == "mbox", here);
        else if (file.nKind == kFolderTasks)
            AddTaskListNodes(file.strPath, here);
        else
        {
            AddNode({.strName = file.strName,
                     .strPath = file.strPath,
                     .strText = file.strPath,
                     .nKind = file.nKind},
                    here);
            LogItemsFile(file);
        }
        // What the scan found: an export without any of it is no Takeout folder.
        scan.m_arrHierarchy.push_back({folder.strPath, file.strPath, 0, file.nKind});
    }
    for (size_t child : folder.arrChildren)
        AddExportNodes(folders, child, here);
}

void CGoogleTakeOutReader::LogItemsFile(const ExportFile& file)
{
    // The scan reads neither file: only a file that cannot even be opened is known not to be read.
    const bool book = file.nKind == kFolderContacts;
    const std::string why = UnreadableReason(file.strPath);
    const std::string holds = !why.empty()                       ? "not read: " + why
                              : !book                            ? std::string()
                              : Extension(file.strName) == "vcf" ? "Format: vCard"
                                                                 : "Format: CSV export";
    m_frame.AddLogItemsLine({std::string(book ? "Address book" : "Calendar") + " \"" + file.strName + "\"",
                             file.strPath, FileBytes(file.strPath), holds, file.nKind});
}

void CGoogleTakeOutReader::NoteInitialFolder(const std::string& name, TreeItem item)
{
    TreeItem& initial = m_browse->scan.m_hInitialFolderItem;
    if (IsInitialLabelFolder(LabelFolderNaming::OwnNames, name, initial))
        initial = item;
}

void CGoogleTakeOutReader::AddMailboxNodes(const std::string& file, bool labelled, TreeItem parent)
{
    // The file's row is added once its labels are read: it counts the messages the scan found.
    ScanRecords& scan = m_browse->scan;
    m_browse->log.m_strLogTime = GetCurrentTimeText();
    if (const std::string why = labelled ? UnreadableReason(file) : std::string(); !why.empty())
    {
        // Its labels cannot be read: it stands as a mailbox of its own, whose save fails by name instead
        // of saving nothing in silence.
        m_frame.AddLogWarning("Mailbox " + file + " could not be read (" + why + ")");
        labelled = false;
    }
    // The save holds the mailbox against what the scan saw of it.
    if (const MailFileProbe probe = ProbeMailFile(file); probe.kind != MailFileKind::Unreadable)
        RecordScannedFile(scan, file, probe.state);
    stParentChildRelationShip node;
    node.strName = labelled ? fs::path(file).stem().string() : GetLastPathPart(file);
    node.strPath = file;
    // No label text: a mailbox without labels lists the whole file. A labelled one only holds its label
    // folders (with "All mail" for the mail no label folder lists): ticking one label must not save all
    // of its mail.
    node.nEmpty = labelled ? 1 : 0;
    const TreeItem item = AddNode(node, parent);
    scan.m_arrLogDetails.push_back({node.strName, 1});
    if (!labelled)
    {
        NoteInitialFolder(node.strName, item);
        LogMailboxFile(m_browse->log, m_frame, file);
        return;
    }
    const TreeItem scanRoot = scan.m_hScanRootItem;
    // In an export folder the labels keep their own names; the builder picks the initial folder among
    // them by the same rule as the export's other nodes.
    m_pEngine->BuildGmailLabelFolders(file, item, LabelFolderNaming::OwnNames);
    scan.m_hScanRootItem = scanRoot; // the label builder leaves it at the parent it was given
    const auto& messages = scan.m_labelIndex.m_mapMailboxMessages;
    const auto found = messages.find(file);
    LogMailboxFile(m_browse->log, m_frame, file, found == messages.end() ? 0 : int64_t(found->second.size()));
}

void CGoogleTakeOutReader::AddTaskListNodes(const std::string& file, TreeItem parent)
{
    const GoogleTasksFile tasks = ReadGoogleTasksJson(file);
    if (!tasks.strError.empty())
        m_frame.AddLogWarning("Task file " + file + " not read: " + tasks.strError);
    for (const ItemRepair& lost : tasks.arrNotRead)
        m_frame.AddLogWarning("Task file " + file + ": " + RepairText(lost));
    if (tasks.arrLists.empty() && (!tasks.strError.empty() || !tasks.arrNotRead.empty()))
    {
        // Its lists cannot be known: the file itself is the node, which a save fails by name.
        AddNode({.strName = GetLastPathPart(file),
                 .strPath = file,
                 .strText = std::string(),
                 .nKind = kFolderTasks},
                parent);
        m_frame.AddLogItemsLine(
            {"Task list \"" + GetLastPathPart(file) + "\"", file, FileBytes(file),
             "not read: " + (tasks.strError.empty() ? RepairText(tasks.arrNotRead.front()) : tasks.strError),
             kFolderTasks});
    }
    for (const GoogleTaskList& list : tasks.arrLists)
    {
        if (m_bStop)
            break;
        // A list without a title still needs a name to be shown and saved under.
        const std::string name = (list.strTitle.empty() ? "Tasks" : list.strTitle) + kTaskSuffix;
        AddNode({.strName = name, .strPath = file, .strText = list.strTitle, .nKind = kFolderTasks}, parent);
        m_frame.AddLogItemsLine({"Task list \"" + name + "\"", file, FileBytes(file),
                                 "Total tasks: " + std::to_string(list.arrTasks.size()), kFolderTasks});
        LogTaskListIssues(m_frame, file, name, list);
    }
}

void CGoogleTakeOutReader::ScanChosenFile(const std::string& path, int index)
{
    if (m_pEngine)
        m_pEngine->ScanChosenFile(path, index);
}

void CGoogleTakeOutReader::PreviewMessage()
{
    if (m_pEngine)
        m_pEngine->PreviewMessage();
}

void CGoogleTakeOutReader::LoadFolderItems(TreeItem item)
{
    if (!m_browse || !m_browse->scan.m_pSelectedFolder)
        return;
    const stParentChildRelationShip node = *m_browse->scan.m_pSelectedFolder;
    m_browse->job.m_strProgressFolder = m_browse->bFileNames ? GetLastPathPart(node.strName) : node.strName;
    try
    {
        switch (node.nKind)
        {
        case kFolderMail:
        {
            std::error_code ec;
            // A label folder keeps its label in the text; a mailbox file without labels lists all of it.
            if (!node.strText.empty())
                m_pEngine->ListLabelFolderMessages(node.strPath, item, node.strText, std::string());
            else if (!node.nEmpty && fs::is_regular_file(node.strPath, ec))
                m_pEngine->ListMacMboxMessages(node.strPath, item, std::string());
            break;
        }
        case kFolderCalendar:
            FillCalendarView(node);
            break;
        case kFolderContacts:
            LoadContacts(node);
            break;
        case kFolderTasks:
            LoadTasks(node);
            break;
        default:
            break;
        }
    }
    catch (const std::exception& error)
    {
        NoteLoadEndedOnError(m_frame, node.strPath, error);
    }
}

AddressBookContents CGoogleTakeOutReader::ReadContactFile(const std::string& path)
{
    AddressBookContents book;
    const std::string extension = Extension(GetLastPathPart(path));
    if (extension != "vcf" && extension != "csv")
    {
        book.strError = "not a contact file (.vcf or .csv)";
        return book;
    }
    std::string text;
    if (const WholeFileRead read = ReadWholeFile(path, text); !read)
    {
        book.strError = "the file could not be read (" + read.Reason() + ")";
        return book;
    }
    if (extension == "vcf")
    {
        std::vector<VCardIssue> issues;
        for (const GoogleContact& contact : ReadGoogleVCards(text, &issues))
            book.arrCards.push_back(GoogleContactCard(contact));
        // One card a vCard: a card saved without what its reading lost is saved with a repair. The
        // book's own issues are counted per kind; the cards' follow them, so that counting looks at a
        // few kinds, never at every card's.
        std::vector<ContactReadIssue> cardIssues;
        for (const VCardIssue& issue : issues)
        {
            ContactReadIssue read{issue.code, issue.nOffset, issue.strDetail, IsVCardLoss(issue.code)};
            if (read.bLoss && issue.nCard >= 0 && size_t(issue.nCard) < book.arrCards.size())
            {
                read.nCard = issue.nCard;
                cardIssues.push_back(std::move(read));
            }
            else
                AddContactReadIssue(book.arrIssues, std::move(read));
        }
        book.arrIssues.insert(book.arrIssues.end(), std::make_move_iterator(cardIssues.begin()),
                              std::make_move_iterator(cardIssues.end()));
    }
    else
    {
        // Each contact becomes its card as it is read: a big file is not held as contacts as well.
        GoogleCsvContents csv = ReadGoogleContactsCsv(
            text, [&](GoogleContact&& contact) { book.arrCards.push_back(GoogleContactCard(contact)); });
        book.arrIssues = std::move(csv.arrIssues);
    }
    return book;
}

void CGoogleTakeOutReader::LoadContacts(const stParentChildRelationShip& node)
{
    // The view shows this file alone: the cards of an earlier load are replaced.
    m_browse->views.m_arrContacts.clear();
    m_browse->job.m_nProgressPhase = 2;
    m_frame.UpdateProgress();
    AddressBookContents book = ReadContactFile(node.strPath);
    if (!book.strError.empty())
        m_frame.AddLogWarning("Contacts " + node.strPath + " not read: " + book.strError);
    for (const ContactReadIssue& issue : book.arrIssues)
        m_frame.AddLogWarning("Contacts " + node.strPath + ": " + issue.Text());
    m_browse->views.m_arrContacts = BuildContactRows(book.arrCards, {});
    m_frame.UpdateProgress();
}

std::string CGoogleTakeOutReader::LoadCalendar(const std::string& path, std::vector<ICalEvent>& events,
                                               CalendarFileCounts* counts)
{
    ICalendarContents contents = ReadICalendarPath(path);
    if (!contents.strError.empty())
        m_frame.AddLogWarning("Calendar " + path + " not read: " + contents.strError);
    for (const std::string& issue : contents.arrIssues)
        m_frame.AddLogWarning("Calendar " + path + ": " + issue);
    for (const auto& [name, what] : kUnreadComponents)
        if (const auto found = contents.mapComponents.find(name); found != contents.mapComponents.end())
            m_frame.AddLogWarning("Calendar " + path + ": " +
                                  UnreadComponentsText(name, what, found->second) +
                                  " are not read: only events are read from iCalendar files");
    for (const std::string& passed : contents.arrPassedOver)
        m_frame.AddLogWarning("Calendar " + path + ": " + passed);
    if (counts)
    {
        counts->mapComponents = std::move(contents.mapComponents);
        counts->mapSchedulingMessages = std::move(contents.mapSchedulingMessages);
        counts->arrPassedOver = std::move(contents.arrPassedOver);
    }

    // Downloads are numbered through the run, so a load never takes the name of a file that is still
    // in use; who asked for the load decides when its files go.
    const fs::path folder = TempFolders::Instance().WorkFolder(kDownloadFolderName);
    m_mapServers.clear();
    // The dialog is shown the load's progress: the first event at once, then at most one each 100 ms.
    ProgressSink shown([this](const std::string&) { m_frame.UpdateProgress(); });
    shown.Begin(contents.arrEvents.size());
    for (ICalEvent& event : contents.arrEvents)
    {
        shown.Step(event.Title);
        DownloadAttachments(event, folder);
        for (CalendarEventRecord& changed : event.Overrides)
            DownloadAttachments(changed, folder);
        events.push_back(std::move(event));
    }
    return contents.strError;
}

void CGoogleTakeOutReader::DownloadAttachments(CalendarEventRecord& event, const fs::path& folder)
{
    for (ICalAttachment& attachment : event.Attachments)
    {
        if (m_bStop)
            return;
        const std::string what =
            "Attachment \"" + attachment.FileName + "\" of event \"" + event.Title + "\"";
        // A file of an export names no file of this machine: a link to one is never followed, so a
        // calendar cannot have the user's own files attached to what is saved.
        if (attachment.bLocalFile)
        {
            m_frame.AddLogWarning(what + " not taken: it links to a local file");
            continue;
        }
        const std::string url = ToDriveDownloadUrl(attachment.Uri, m_downloadSettings);
        const std::string server = ServerOf(url);
        ServerTime& time = m_mapServers[server];
        const auto spend = [&time, started = std::chrono::steady_clock::now()]
        { time.nSpent += std::chrono::steady_clock::now() - started; };
        if (time.strGivenUp.empty() && !time.bAsked)
        {
            time.bAsked = true;
            if (!IsInternetConnected(url, m_downloadSettings))
                time.strGivenUp = "no connection to " + server;
            spend();
        }
        const long left = m_downloadSettings.nServerBudgetSec -
                          long(std::chrono::duration_cast<std::chrono::seconds>(time.nSpent).count());
        if (time.strGivenUp.empty() && left <= 0)
            time.strGivenUp = "the time for " + server + " in this load ran out";
        if (!time.strGivenUp.empty())
        {
            attachment.DownloadError = time.strGivenUp;
            m_frame.AddLogWarning(what + " not downloaded: " + time.strGivenUp);
            continue;
        }
        AttachmentDownloadSettings settings = m_downloadSettings;
        settings.nTotalTimeoutSec = std::min(settings.nTotalTimeoutSec, left);
        const AttachmentDownloadResult result = DownloadAttachment(
            url, folder, attachment.FileName, attachment.FormatType, ++g_nDownloadNumber, settings, &m_bStop);
        spend();
        // A server that did not answer in time is not asked again in this load: each attachment would
        // wait as long again. One whose download took the last of its time has none left.
        if (result.bTimedOut)
            time.strGivenUp =
                std::chrono::duration_cast<std::chrono::seconds>(time.nSpent).count() >=
                        m_downloadSettings.nServerBudgetSec
                    ? "the time for " + server + " in this load ran out"
                    : server + " did not answer in time before, so it was not asked again in this load";
        if (result.strPath.empty())
        {
            attachment.DownloadError = result.strError;
            m_frame.AddLogWarning(what + " not downloaded from " + url + ": " + result.strError);
        }
        attachment.LocalPath = result.strPath;
    }
}

void CGoogleTakeOutReader::FillCalendarView(const stParentChildRelationShip& node)
{
    // The view shows this calendar alone, and the files of the calendar it replaces go with it.
    m_browse->views.m_arrCalendarItems.clear();
    const fs::path folder = TempFolders::Instance().WorkFolder(kDownloadFolderName);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !folder.empty() && !ec && it != end; it.increment(ec))
        fs::remove_all(it->path(), ec);
    m_browse->job.m_nProgressPhase = 2;
    std::vector<ICalEvent> events;
    LoadCalendar(node.strPath, events);
    auto show = [&](const CalendarEventRecord& event)
    {
        CalendarItem item = MakeCalendarItem(event);
        // The preview opens the downloaded copy; an attachment without one is listed by name alone.
        item.arrAttachmentPaths.clear();
        for (const ICalAttachment& attachment : event.Attachments)
            item.arrAttachmentPaths.push_back(attachment.LocalPath);
        m_browse->views.m_arrCalendarItems.push_back(std::make_unique<CalendarItem>(std::move(item)));
    };
    for (const ICalEvent& event : events)
    {
        show(event);
        for (const CalendarEventRecord& changed : event.Overrides)
            show(changed);
    }
}

void CGoogleTakeOutReader::LoadTasks(const stParentChildRelationShip& node)
{
    // The view shows this list alone.
    m_browse->views.m_arrTasks.clear();
    const GoogleTasksFile file = ReadGoogleTasksJson(node.strPath);
    if (!file.strError.empty())
        m_frame.AddLogWarning("Task file " + node.strPath + " not read: " + file.strError);
    const GoogleTaskList* list = FindTaskList(file, node.strText);
    if (!list)
        return;
    // The dialog counts the rows as they come: the first at once, then at most one each 100 ms.
    ProgressSink shown([this](const std::string&) { m_frame.UpdateProgress(); });
    shown.Begin(list->arrTasks.size());
    for (const GoogleTaskRecord& task : list->arrTasks)
    {
        m_browse->views.m_arrTasks.push_back(
            std::make_unique<TasksItem>(MakeTasksItem(GoogleTaskTodo(task))));
        shown.Step(task.strTitle);
    }
}

bool CGoogleTakeOutReader::SavesNodeKind(int kind) const
{
    return kind == kFolderContacts || kind == kFolderCalendar || kind == kFolderTasks;
}

void CGoogleTakeOutReader::ReadNodeItems(const stParentChildRelationShip& node, NodeItemSink& sink)
{
    switch (node.nKind)
    {
    case kFolderContacts:
        SaveContacts(node, sink);
        break;
    case kFolderCalendar:
        SaveCalendar(node, sink);
        break;
    case kFolderTasks:
        SaveTasks(node, sink);
        break;
    default:
        break;
    }
}

int64_t CGoogleTakeOutReader::CountNodeItems(const stParentChildRelationShip& node)
{
    // What SaveContacts, SaveCalendar and SaveTasks hand on, from the files alone: a calendar's
    // attachments are not downloaded for it.
    switch (node.nKind)
    {
    case kFolderContacts:
        return BookItemCount(ReadContactFile(node.strPath), false);
    case kFolderCalendar:
    {
        const ICalendarContents contents = ReadICalendarPath(node.strPath);
        if (!contents.strError.empty())
            return 1;
        int64_t items = 0;
        for (const ICalEvent& event : contents.arrEvents)
            items += 1 + int64_t(event.Overrides.size());
        for (const auto& [name, kind] : kUnreadComponents)
            if (const auto found = contents.mapComponents.find(name); found != contents.mapComponents.end())
                items += int64_t(found->second);
        for (const auto& [method, count] : contents.mapSchedulingMessages)
            items += int64_t(count);
        return items;
    }
    case kFolderTasks:
    {
        TaskFile& tasks = TasksOf(node.strPath);
        if (!tasks.file.strError.empty())
            return 1;
        int64_t items = 0;
        if (!tasks.bFileLossesCounted)
        {
            tasks.bFileLossesCounted = true;
            for (const ItemRepair& lost : tasks.file.arrNotRead)
                items += int64_t(lost.nCount);
        }
        if (tasks.file.arrLists.empty())
            return items;
        const auto at = tasks.mapByTitle.find(node.strText);
        if (at == tasks.mapByTitle.end())
            return items + 1;
        const GoogleTaskList& list = tasks.file.arrLists[at->second];
        for (const ItemRepair& lost : list.arrNotRead)
            items += int64_t(lost.nCount);
        return items + int64_t(list.arrTasks.size());
    }
    default:
        return -1;
    }
}

void CGoogleTakeOutReader::SaveContacts(const stParentChildRelationShip& node, NodeItemSink& sink)
{
    const std::string what = "contacts \"" + node.strName + "\" (" + node.strPath + ")";
    const AddressBookContents book = ReadContactFile(node.strPath);
    m_progress.Begin(book.arrCards.size());
    YieldBookItems(book, what, false, sink,
                   {[this] { m_progress.Step(std::string()); }, [this] { return bool(m_bStop); },
                    [&](const std::string& text)
                    { m_frame.AddLogWarning("Contacts " + node.strPath + ": " + text); }});
}

void CGoogleTakeOutReader::SaveTasks(const stParentChildRelationShip& node, NodeItemSink& sink)
{
    const std::string what = "task list \"" + node.strName + "\" (" + node.strPath + ")";
    TaskFile& tasks = TasksOf(node.strPath);
    const GoogleTasksFile& file = tasks.file;
    if (!file.strError.empty())
    {
        sink.Failed(what + ": not read: " + file.strError);
        return;
    }
    // What of the file is in no list (the rest of a file that stops being JSON) may be of any list: it
    // is named once, with the first of the file's nodes the save reaches.
    if (!tasks.bFileLossesNamed)
    {
        tasks.bFileLossesNamed = true;
        for (const ItemRepair& lost : file.arrNotRead)
            sink.Failed(what + ": " + RepairText(lost), int64_t(lost.nCount));
    }
    if (file.arrLists.empty())
        return; // the node of the file itself
    const auto at = tasks.mapByTitle.find(node.strText);
    const GoogleTaskList* list = at == tasks.mapByTitle.end() ? nullptr : &file.arrLists[at->second];
    if (!list)
    {
        sink.Failed(what + ": the file holds no list of that title any more");
        return;
    }
    for (const ItemRepair& lost : list->arrNotRead)
        sink.Failed(what + ": " + RepairText(lost), int64_t(lost.nCount));
    m_progress.Begin(list->arrTasks.size());
    for (const GoogleTaskRecord& task : list->arrTasks)
    {
        if (m_bStop)
            break;
        CalendarSaveRequest request;
        MakeTaskRequest(GoogleTaskTodo(task), request);
        request.task.m_arrRepairNotes = task.arrRepairs;
        sink.CalendarItem(NodeItemSink::CalendarKind::Task, request.request);
        m_progress.Step(task.strTitle);
    }
}

CGoogleTakeOutReader::TaskFile& CGoogleTakeOutReader::TasksOf(const std::string& path)
{
    auto [at, added] = m_mapTaskFiles.try_emplace(path);
    if (added)
    {
        at->second.file = ReadGoogleTasksJson(path);
        for (size_t i = 0; i < at->second.file.arrLists.size(); ++i)
            at->second.mapByTitle.emplace(at->second.file.arrLists[i].strTitle, i);
    }
    return at->second;
}

void CGoogleTakeOutReader::SaveCalendar(const stParentChildRelationShip& node, NodeItemSink& sink)
{
    const std::string what = "calendar \"" + node.strName + "\" (" + node.strPath + ")";
    std::vector<ICalEvent> events;
    CalendarFileCounts counts;
    const std::string error = LoadCalendar(node.strPath, events, &counts);
    if (!error.empty())
    {
        sink.Failed(what + ": not read: " + error);
        return;
    }
    for (const auto& [name, kind] : kUnreadComponents)
        if (const auto found = counts.mapComponents.find(name); found != counts.mapComponents.end())
            sink.Unsupported(what + ": " + UnreadComponentsText(name, kind, found->second) +
                                 ": only the events of an iCalendar file are saved",
                             int64_t(found->second));
    for (const std::string& passed : counts.arrPassedOver)
        sink.Failed(what + ": " + passed);
    // Replies and cancellations hold no event of their own: saved, each would be an appointment without
    // a subject or a time. They are named, counted by their method.
    size_t messages = 0;
    std::string methods;
    for (const auto& [method, count] : counts.mapSchedulingMessages)
    {
        messages += count;
        methods += (methods.empty() ? "" : ", ") + method + " " + std::to_string(count);
    }
    if (messages > 0)
        sink.Unsupported(what + ": " + std::to_string(messages) + " scheduling messages (" + methods +
                             ") answer for events by their UID and hold no event of their own (no start, no "
                             "subject); they were not saved as appointments",
                         int64_t(messages));
    auto yieldOne = [&](const CalendarEventRecord& event, const std::vector<ItemRepair>& repairs)
    {
        CalendarSaveRequest request;
        // The export's attachments are links; what the load could not download is left out.
        MakeAppointmentRequest(event, request, {}, UncopiedAttachment::Left);
        request.appointment.m_arrRepairNotes.insert(request.appointment.m_arrRepairNotes.end(),
                                                    repairs.begin(), repairs.end());
        sink.CalendarItem(NodeItemSink::CalendarKind::Appointment, request.request);
    };
    // A series is followed by its changed occurrences, as the profile's calendars are saved.
    m_progress.Begin(events.size());
    for (const ICalEvent& event : events)
    {
        if (m_bStop)
            break;
        yieldOne(event, event.arrRepairs);
        for (size_t i = 0; i < event.Overrides.size(); ++i)
            yieldOne(event.Overrides[i], event.arrOverrideRepairs[i]);
        m_progress.Step(event.Title);
    }
    // The copies were downloaded for this save alone; a calendar on screen keeps its own.
    std::error_code ec;
    auto removeCopies = [&](const CalendarEventRecord& event)
    {
        for (const ICalAttachment& attachment : event.Attachments)
            if (!attachment.LocalPath.empty())
                fs::remove(attachment.LocalPath, ec);
    };
    for (const ICalEvent& event : events)
    {
        removeCopies(event);
        for (const CalendarEventRecord& changed : event.Overrides)
            removeCopies(changed);
    }
}

NodeMails CGoogleTakeOutReader::ListNodeMails(const stParentChildRelationShip& node, const std::string& name,
                                              const std::atomic<bool>*) const
{
    std::error_code ec;
    if (node.strText.empty() && node.nEmpty)
        return {};
    if (node.strText.empty() && fs::is_regular_file(node.strPath, ec))
        return {.kind = NodeMails::Kind::Mailbox, .strPath = node.strPath};
    NodeMails mails{.kind = NodeMails::Kind::Listed, .strPath = MboxFilePath(node.strPath)};
    if (!m_browse)
        return mails;
    // A label node keeps its whole label apart from the shown name ("Sent" for "sent", the last part of
    // a nested label).
    ForEachLabelFolderMessage(m_browse->scan.m_labelIndex, mails.strPath, node.strPath,
                              node.strText.empty() ? name : node.strText,
                              [&](const FileScanDetail& extent) { mails.arrListed.push_back(extent); });
    return mails;
}

} // namespace velquin
