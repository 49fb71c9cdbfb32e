// Folders and items of the in-memory store.
#include "mapi/MemoryMessageStore.h"

#include "platform/CRdoError.h"

#include <strings.h>

namespace velquin
{

// The flag is read through the pointer the folder was built with. A single LogOff on the owning
// store therefore closes every folder that shares that flag at the same moment.
void MemoryMessageFolder::CheckLoggedOn(const char* operation) const
{
    if (!*m_loggedOn)
        throw CRdoError(CRdoError::Code::NotLoggedOn, operation,
                        "the store of folder \"" + m_name + "\" is closed");
}

IMessageFolder* MemoryMessageFolder::FindSubfolder(const std::string& name)
{
    CheckLoggedOn("FindSubfolder");
    // Names are compared through strcasecmp, which ignores ASCII case, so "Inbox" finds "INBOX".
    // Only direct children are searched, not deeper levels.
    for (auto& f : m_subfolders)
        if (::strcasecmp(f->m_name.c_str(), name.c_str()) == 0)
            return f.get();
    return nullptr;
}

IMessageFolder* MemoryMessageFolder::AddSubfolder(const std::string& name, const std::string& containerClass)
{
    CheckLoggedOn("AddSubfolder");
    // The duplicate check reuses FindSubfolder, so a name that differs only in case is rejected as
    // well.
    if (name.empty() || FindSubfolder(name))
        throw CRdoError(CRdoError::Code::BadArgument, "AddSubfolder",
                        "folder \"" + name + "\" is empty or exists in \"" + m_name + "\"");
    // The child gets the same logged-on pointer, which keeps the whole tree open or closed
    // together.
    m_subfolders.push_back(std::make_unique<MemoryMessageFolder>(name, containerClass, m_loggedOn));
    return m_subfolders.back().get();
}

uint64_t MemoryMessageFolder::SaveMessage(const MapiMessage& message, uint64_t replaceId)
{
    CheckLoggedOn("SaveMessage");
    // Zero means a new item, because ids start at 1. Any other id must already exist.
    if (replaceId != 0)
    {
        auto it = m_items.find(replaceId);
        if (it == m_items.end())
            throw CRdoError(CRdoError::Code::NotFound, "SaveMessage",
                            "no item to replace in \"" + m_name + "\"");
        it->second = message;
        return replaceId;
    }
    // A replace keeps its id and does not advance the counter.
    m_items.emplace(m_nextId, message);
    return m_nextId++;
}

} // namespace velquin
