// Mac MBOX folders: folder walk, tree, mailbox-file test and the rows of a selected mailbox.
#include "sources/CMacMBOX.h"

#include "engine/CMailboxEngine.h"
#include "engine/MailFileProbe.h"
#include "engine/PathParts.h"
#include "engine/ScanInputNotes.h"
#include "engine/ScanLogRow.h"
#include "platform/PathText.h"
#include "sources/MacMboxRepair.h"
#include "sources/MessageFolderTree.h"
#include "state/MailClientTable.h"

#include <filesystem>

namespace velquin
{
namespace fs = std::filesystem;

CMacMBOX::CMacMBOX(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine)
    : m_reader(std::move(reader)), m_browse(browse), m_engine(engine)
{
}

void CMacMBOX::StartScan(const std::string& path)
{
    try
    {
        m_browse.job.m_nProgressPhase = 1;
        m_reader.frame.UpdateProgress();
        const std::string folder = StripTrailingSeparators(path);
        // Apple Mail's own mailboxes may be named "Attachments"; the other clients keep attachment copies
        // there.
        CollectSubFolders(m_reader, m_browse, folder, !AppleMailInMboxLayout(m_browse.selection));
        BuildFolderDepthTable(m_browse.scan, m_browse.selection.m_strSelectedPath, m_reader.stop);
        // Apple Mail shows a mailbox "Inbox.mbox" (a folder holding the file "mbox") as "Inbox", and
        // opens on its first mailbox with mail; a Mac MBOX export on its inbox or sent mail by name.
        const bool appleMail = AppleMailInMboxLayout(m_browse.selection);
        const InitialFolderRule rule =
            appleMail ? InitialFolderRule::FirstWithMail : InitialFolderRule::NamedInboxOrSentMail;
        BuildFolderTree(
            m_reader, m_browse,
            [this, appleMail](const std::string& child)
            {
                std::vector<std::string> files = ListMboxFiles(child);
                const int64_t count = int64_t(files.size());
                return FolderContent{count, std::move(files), -1,
                                     appleMail ? MailboxFolderName(child) : std::string()};
            },
            rule);
        // Mailboxes that lie in the chosen folder itself: nothing in the chosen folder is left out.
        for (const std::string& file : ListMboxFiles(folder))
        {
            stParentChildRelationShip node;
            node.strName = GetLastPathPart(file);
            if (appleMail && node.strName == "mbox" && IsMailboxFolderName(GetLastPathPart(folder)))
                node.strName = MailboxFolderName(folder);
            node.strText = node.strPath = file;
            InsertChosenFolderNode(m_browse.scan, m_reader.frame, node, 1, rule);
            LogMailboxFile(m_browse.log, m_reader.frame, file);
        }
    }
    catch (const std::exception& error)
    {
        // What was added to the tree stays; the rest is named.
        NoteScanEndedOnError(m_browse.scan, m_reader.frame, path, error);
    }
}

std::vector<std::string> CMacMBOX::ListMboxFiles(const std::string& folder)
{
    // One look at each file decides it, names it when passed over and keeps its state for the save. Apple
    // Mail's reader takes a data file without a From_ line as one message, and so do its listing and its
    // save: such a file is a mailbox of that one message, not a file passed over.
    const bool oneMessageMailbox = AppleMailInMboxLayout(m_browse.selection);
    return ListFolderFiles(
        folder,
        [this, oneMessageMailbox](const std::string& file)
        {
            const MailFileProbe probe = ProbeMailFile(file);
            if (probe.kind == MailFileKind::Mailbox ||
                (oneMessageMailbox && probe.kind == MailFileKind::Message))
            {
                RecordScannedFile(m_browse.scan, file, probe.state);
                return true;
            }
            if (probe.kind == MailFileKind::Unreadable || probe.kind == MailFileKind::Message ||
                probe.bUtf16Mail)
                NotePassedOver(m_browse.scan, m_reader.frame, file, probe.Why());
            return false;
        },
        &m_reader.stop);
}

int CMacMBOX::IsMboxFile(const std::string& path)
{
    return ProbeMailFile(path).kind == MailFileKind::Mailbox ? 1 : 0;
}

void CMacMBOX::LoadFolderItems(TreeItem item)
{
    if (!m_browse.scan.m_pSelectedFolder || m_browse.scan.m_pSelectedFolder->nKind != kFolderMail)
        return;
    const stParentChildRelationShip folder = *m_browse.scan.m_pSelectedFolder;
    m_browse.job.m_strProgressFolder = folder.strName;
    const std::string mailbox = folder.strText.empty() ? folder.strPath : folder.strText;
    std::error_code ec;
    // A folder without a mailbox file of its own has nothing to list.
    if (!fs::is_regular_file(mailbox, ec))
        return;
    if (AppleMailInMboxLayout(m_browse.selection))
        m_engine.ListMacMboxMessagesByReader(mailbox, item, std::string());
    else
        m_engine.ListMacMboxMessages(mailbox, item, std::string());
}

void CMacMBOX::RepairImportedMail(MapiMessage& item, const std::string& message) const
{
    RepairMacMboxItem(m_reader.frame, item, message);
}

void CMacMBOX::ScanChosenFile(const std::string& path, int index)
{
    m_engine.ScanChosenFile(path, index);
}

void CMacMBOX::PreviewMessage()
{
    m_engine.PreviewMessage();
}

} // namespace velquin
