// Folders, subfolder collections and item collections of our store.
#include "store/CRdoFolder.h"

#include "platform/CRdoError.h"
#include "store/RdoObjects.h"

namespace velquin
{
namespace
{

IMessageFolder& Open(const RdoFolderRef& ref, const char* operation)
{
    if (!ref.store || !ref.store->IsLoggedOn() || !ref.folder)
        throw CRdoError(CRdoError::Code::NotLoggedOn, operation, "the folder's store is closed");
    return *ref.folder;
}

} // namespace

CRdoMail CRdoItems::Add(const std::string& messageClass)
{
    if (!m_folder)
        return {};
    Open(*m_folder, "Items.Add");
    auto state = std::make_shared<RdoMailState>();
    state->store = m_folder->store;
    state->folder = m_folder->folder;
    state->message.Props().SetText(PR_MESSAGE_CLASS, messageClass.empty() ? "IPM.Note" : messageClass);
    // A new item is unsent until the saver says otherwise, as in Outlook.
    state->message.Props().SetLong(PR_MESSAGE_FLAGS, MSGFLAG_UNSENT);
    return CRdoMail(state);
}

int32_t CRdoItems::GetCount() const
{
    return m_folder ? int32_t(Open(*m_folder, "Items.Count").ItemCount()) : 0;
}

CRdoFolder CRdoFolders::Item(const std::string& name) const
{
    if (!m_parent)
        return {};
    IMessageFolder* found = Open(*m_parent, "Folders.Item").FindSubfolder(name);
    if (!found)
        return {};
    return CRdoFolder(std::make_shared<RdoFolderRef>(RdoFolderRef{m_parent->store, found}));
}

CRdoFolder CRdoFolders::Add(const std::string& name, const std::string& containerClass)
{
    if (!m_parent)
        return {};
    IMessageFolder* added = Open(*m_parent, "Folders.Add").AddSubfolder(name, containerClass);
    if (!added)
        throw CRdoError(CRdoError::Code::WriteFailed, "Folders.Add",
                        "folder \"" + name + "\" was not created");
    return CRdoFolder(std::make_shared<RdoFolderRef>(RdoFolderRef{m_parent->store, added}));
}

CRdoItems CRdoFolder::GetItems() const
{
    if (!m_folder)
        return {};
    Open(*m_folder, "GetItems");
    return CRdoItems(m_folder);
}

CRdoFolders CRdoFolder::GetFolders() const
{
    if (!m_folder)
        return {};
    Open(*m_folder, "GetFolders");
    return CRdoFolders(m_folder);
}

int32_t CRdoFolder::GetLongProperty124() const
{
    return m_folder ? Open(*m_folder, "DefaultFolderType").DefaultFolderType() : 0;
}

std::string CRdoFolder::GetName() const
{
    return m_folder ? Open(*m_folder, "GetName").Name() : std::string();
}

} // namespace velquin
