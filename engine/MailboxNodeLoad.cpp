// The view load of a selected node of mailbox files.
#include "engine/MailboxNodeLoad.h"

#include "engine/PathParts.h"
#include "engine/ScanInputNotes.h"

namespace velquin
{

MailLister MailListerFor(const SourceSelection& selection, const std::string& path)
{
    const MailLister lister = ChosenMailLister(selection);
    if (lister == MailLister::Mbox &&
        path.find("All mail Including Spam and Trash.mbox") != std::string::npos)
        return MailLister::None;
    return lister;
}

void ListMailboxNode(CMailboxEngine& engine, const SourceSelection& selection,
                     const stParentChildRelationShip& node)
{
    switch (MailListerFor(selection, node.strPath))
    {
    case MailLister::None:
        break;
    case MailLister::LabelFolder:
        engine.ListLabelFolderMessages(node.strPath, node.hItem, std::string(), std::string());
        break;
    case MailLister::Mbox:
        engine.ListMboxMessages(node.strPath, node.hItem, std::string());
        break;
    case MailLister::MboxByReader:
        engine.ListMboxMessagesByReader(node.strPath, node.hItem, std::string());
        break;
    }
}

void LoadSelectedNode(IFrameServices& frame, const BrowseSections& browse,
                      const std::function<void(const stParentChildRelationShip&)>& load)
{
    if (!browse.scan.m_pSelectedFolder)
        return;
    // Named when the load fails; its own copy, as a load may select anew.
    const std::string folder = browse.scan.m_pSelectedFolder->strPath;
    try
    {
        const stParentChildRelationShip node = *browse.scan.m_pSelectedFolder;
        browse.job.m_strProgressFolder = (browse.selection.m_bFilesPicked || browse.selection.m_bUseFileList)
                                             ? GetLastPathPart(node.strName)
                                             : node.strName;
        load(node);
    }
    catch (const std::exception& error)
    {
        NoteLoadEndedOnError(frame, folder, error);
    }
}

} // namespace velquin
