// Apple Mail, .emlx layout: layout test, folder walk, tree, rows and preview.
#include "sources/CMacLiveMail.h"

#include "engine/EmlxMessage.h"
#include "engine/PassedOverLinks.h"
#include "engine/PathParts.h"
#include "sources/CMacMBOX.h"
#include "sources/MessageFolderTree.h"
#include "store/CRdoError.h"
#include "store/EmlImporter.h"

#include <filesystem>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{
constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

std::string ChildPath(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == kSeparator ? folder + name : folder + kSeparator + name;
}
} // namespace

CMacLiveMail::CMacLiveMail(ConversionState& state, IFrameServices& frame)
    : m_state(state), m_frame(frame), m_engine(state, frame)
{
}

void CMacLiveMail::StartScan(const std::string& path)
{
    try
    {
        m_state.m_job.m_nProgressPhase = 1;
        m_frame.UpdateProgress();
        m_state.m_selection.m_bAppleMailAsMbox = 0;
        std::string folder = path;
        while (folder.size() > 1 && folder.back() == kSeparator)
            folder.pop_back();
        if (!HasEmlxFiles(folder))
        {
            // The mbox layout: its folders are walked, listed and loaded as Mac MBOX folders are.
            m_state.m_selection.m_bAppleMailAsMbox = 1;
            CMacMBOX(m_state, m_frame).StartScan(folder);
            return;
        }
        CollectEmlxFolders(folder);
        BuildFolderDepthTable(m_state);
        BuildEmlxFolderTree();
    }
    catch (const std::exception&)
    {
        // What was added to the tree stays.
    }
}

bool CMacLiveMail::HasEmlxFiles(const std::string& folder)
{
    // A link named like a message is no message here: links are never followed.
    for (const InputEntry& entry : ListInputFolder(folder))
        if (entry.nKind == InputEntryKind::File && IsEmlxFileName(entry.strName))
            return true;
    for (const std::string& name : SubFolderNames(folder))
        if (HasEmlxFiles(ChildPath(folder, name)))
            return true;
    return false;
}

void CMacLiveMail::CollectEmlxFolders(const std::string& folder)
{
    m_frame.UpdateProgress();
    const bool root = !folder.empty() && folder.back() == kSeparator;
    for (const std::string& name : SubFolderNames(folder, ReportLinksPassedOver(m_state, m_frame)))
    {
        if (m_state.m_job.m_bStopProcess)
            break;
        // The attachment files of partial messages are read through their messages, not as mail.
        if (name == "Attachments")
            continue;
        const std::string child = ChildPath(folder, name);
        if (!root && HasEmlxFiles(child))
        {
            stParentChildHierarchy entry;
            entry.strParent = folder;
            entry.strPath = child;
            entry.nKind = kFolderMail;
            m_state.m_scan.m_arrHierarchy.push_back(entry);
        }
        CollectEmlxFolders(child);
    }
}

void CMacLiveMail::BuildEmlxFolderTree()
{
    BuildMessageFolderTree(m_state, m_frame,
                           [this](const std::string& folder)
                           { return int64_t(ListEmlxFiles(folder, &m_state.m_job.m_bStopProcess).size()); });
}

std::vector<std::string> CMacLiveMail::ListEmlxFiles(const std::string& folder, const std::atomic<bool>* stop)
{
    return ListFolderFiles(
        folder, [](const std::string& path) { return IsEmlxFileName(path); }, stop);
}

void CMacLiveMail::LoadFolderItems()
{
    if (!m_state.m_scan.m_pSelectedFolder || m_state.m_scan.m_pSelectedFolder->nKind != kFolderMail)
        return;
    const stParentChildRelationShip& folder = *m_state.m_scan.m_pSelectedFolder;
    m_state.m_job.m_strProgressFolder = folder.strName;
    m_state.m_scan.m_arrMessageFiles = ListEmlxFiles(folder.strText.empty() ? folder.strPath : folder.strText,
                                                     &m_state.m_job.m_bStopProcess);
    for (size_t i = 0; i < m_state.m_scan.m_arrMessageFiles.size() && !m_state.m_job.m_bStopProcess; ++i)
        ReadMessage(m_state.m_scan.m_arrMessageFiles[i], static_cast<int>(i));
}

void CMacLiveMail::ReadMessage(const std::string& file, int index)
{
    EmlxMessage emlx;
    std::string error;
    if (!ReadEmlxFile(file, emlx, error))
        return;
    m_engine.ReadOwnMessage(emlx.strMessage, file, index, true);
}

void CMacLiveMail::PreviewMessage()
{
    std::string bytes;
    if (m_state.m_preview.m_pPreviewItem)
    {
        const std::string& file = m_state.m_preview.m_pPreviewItem->strSourceFile;
        EmlxMessage emlx;
        std::string error;
        if (IsEmlxFileName(file))
        {
            if (ReadEmlxFile(file, emlx, error))
                bytes = std::move(emlx.strMessage);
        }
        else
        {
            try
            {
                bytes = ReadMessageFile(file);
            }
            catch (const CRdoError&)
            {
                bytes.clear(); // the pane shows an empty message rather than the one before
            }
        }
    }
    m_engine.PreviewMessageBytes(bytes);
}

} // namespace velquin
