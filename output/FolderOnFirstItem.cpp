// The store folder made at the first item written into it.
#include "output/FolderOnFirstItem.h"

#include "platform/CRdoError.h"

namespace velquin
{

FolderOnFirstItem::FolderOnFirstItem(std::string name, std::string containerClass, Maker make)
    : m_strName(std::move(name)), m_strClass(std::move(containerClass)), m_make(std::move(make))
{
}

IMessageFolder* FolderOnFirstItem::Make()
{
    if (!m_bTried)
    {
        m_bTried = true;
        m_pFolder = m_make(m_strError);
        if (!m_pFolder && m_strError.empty())
            m_strError = "the store folder could not be made";
    }
    return m_pFolder;
}

IMessageFolder& FolderOnFirstItem::Folder()
{
    if (IMessageFolder* folder = Make())
        return *folder;
    throw CRdoError(CRdoError::Code::WriteFailed, "folder \"" + m_strName + "\"", m_strError);
}

IMessageFolder* FolderOnFirstItem::FindSubfolder(const std::string& name)
{
    // A folder not made yet has no subfolders.
    return m_pFolder ? m_pFolder->FindSubfolder(name) : nullptr;
}

IMessageFolder* FolderOnFirstItem::AddSubfolder(const std::string& name, const std::string& containerClass)
{
    return Folder().AddSubfolder(name, containerClass);
}

uint64_t FolderOnFirstItem::SaveMessage(const MapiMessage& message, uint64_t replaceId)
{
    return Folder().SaveMessage(message, replaceId);
}

} // namespace velquin
