// The profile reader's entries, the mailbox-file test and the small helpers the other Thunderbird-family
// code shares. The walk and the tree builder have files of their own.
#include "profile/CProfileReader.h"

#include "contacts/AddressBookNode.h"
#include "contacts/PrefsAddressBooks.h"
#include "contacts/UserPrefs.h"
#include "engine/MailFileProbe.h"
#include "engine/MailboxNodeLoad.h"
#include "engine/ScanInputNotes.h"
#include "engine/TimeText.h"
#include "platform/PathText.h"
#include "profile/PrefsRegistrations.h"
#include "profile/ProfilePaths.h"
#include "state/MailClientTable.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
using namespace profile_paths;

int IsMboxFile(ConversionState& state, const std::string& path, MailFileProbe* probe)
{
    state.m_selection.m_nValidMailbox = 0;
    state.m_selection.m_nSelectedFileCount = 1;
    int64_t size = -1;
    state.m_selection.m_nValidMailbox =
        IsMboxFileContent(state.m_selection, path, state.m_job.m_bStopProcess, &size, probe);
    if (size >= 0)
        state.m_outcome.m_nLogFileSize = size;
    return state.m_selection.m_nValidMailbox;
}

namespace
{

int Digits(const std::string& text, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count; ++i)
    {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

OleDate SplitDateTimeText(const std::string& text)
{
    const size_t t = text.find('T');
    if (t == std::string::npos)
        return OleDate::Invalid();
    const std::string date = text.substr(0, t);
    int year = -1, month = -1, day = -1;
    if (date.size() == 10 && date[4] == '-' && date[7] == '-')
        year = Digits(date, 0, 4), month = Digits(date, 5, 2), day = Digits(date, 8, 2);
    else if (date.size() == 8)
        year = Digits(date, 0, 4), month = Digits(date, 4, 2), day = Digits(date, 6, 2);
    if (year < 0 || month < 0 || day < 0)
        return OleDate::Invalid();
    return OleDate::FromLocal(year, month, day);
}

bool IsNumberWithOneDot(const std::string& name)
{
    int dots = 0;
    for (const char c : name)
    {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 1;
}

CProfileReader::CProfileReader(ConversionState& state, IFrameServices& frame)
    : m_state(state), m_frame(frame), m_engine(state, frame)
{
}

bool CProfileReader::IsProfileFamily() const
{
    return FindsMailboxesByContent(m_state.m_selection);
}

void CProfileReader::StartScan(const std::string& chosen)
{
    std::string path = chosen;
    try
    {
        m_state.m_job.m_nProgressPhase = 1;
        m_frame.UpdateProgress();
        m_state.m_selection.m_strPrefsPath.clear();
        path = StripTrailingSeparators(path);
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
        {
            // One mailbox file chosen: it is the only entry, directly inside its own folder.
            m_strRoot = ParentPart(path);
            if (m_strRoot.empty())
                m_strRoot = std::string(1, kSep);
            m_state.m_outcome.m_strLogTime = GetCurrentTimeText();
            MailFileProbe probe;
            if (IsMboxFile(m_state, path, &probe))
            {
                RecordScannedFile(m_state.m_scan, path, probe.state);
                // A file picked with Select File is logged by the worker itself.
                if (!m_state.m_selection.m_bFileChosen)
                    m_frame.AddLogLine(path);
                m_state.m_scan.m_arrHierarchy.push_back({m_strRoot, path, 0, kFolderMail});
            }
        }
        else
            CollectFolders(path);
        ComputeFolderDepths();
        if (ChosenFolderTreeBuild(m_state.m_selection) == FolderTreeBuild::Mork)
            BuildMorkFolderTree();
        else
            BuildFolderTree();
    }
    catch (const std::exception& error)
    {
        // What was placed stays, and the rest is named; the worker reports the end of the scan as it does
        // for a stop.
        NoteScanEndedOnError(m_state.m_scan, m_frame, path, error);
    }
}

void CProfileReader::LoadFolderItems(TreeItem)
{
    const BrowseSections browse = BrowseSectionsOf(m_state);
    LoadSelectedNode(m_frame, browse,
                     [&](const stParentChildRelationShip& node)
                     {
                         switch (node.nKind)
                         {
                         case kFolderMail:
                             ListMailboxNode(m_engine, m_state.m_selection, node);
                             break;
                         case kFolderContacts:
                             // Each book goes to the reader its file type needs (ContactsReaderFor).
                             LoadAddressBookNode(m_frame, browse, node);
                             break;
                         case kFolderCalendar:
                             FillCalendarView(node);
                             break;
                         case kFolderTasks:
                             FillTasksView(node);
                             break;
                         default:
                             break;
                         }
                     });
}

void CProfileReader::ScanChosenFile(const std::string& path, int index)
{
    m_engine.ScanChosenFile(path, index);
}

void CProfileReader::PreviewMessage()
{
    m_engine.PreviewMessage();
}

NodeMails CProfileReader::ListNodeMails(const stParentChildRelationShip& node, const std::string&,
                                        const std::atomic<bool>*) const
{
    return {.kind = NodeMails::Kind::Mailbox,
            .strPath = node.strPath,
            .bWholeFileWithoutSeparator = ChosenStoreKind(m_state.m_selection) == MailStoreKind::Evolution};
}

} // namespace velquin
