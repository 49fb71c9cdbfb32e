// A store kept in memory for the tests: folders and copies of the saved items. It backs the session and
// the savers where a test inspects what was saved rather than a file on disk.
#pragma once

#include "mapi/IMessageStore.h"
#include "platform/CRdoError.h"

#include <strings.h>

#include <map>
#include <vector>

namespace velquin
{

// One folder of the in-memory store. It holds a pointer to its store's logged-on flag rather than
// a copy, so once the store logs off, every folder's lookups, additions and saves throw
// NotLoggedOn.
class MemoryMessageFolder : public IMessageFolder
{
public:
    // loggedOn is not owned and must outlive the folder; AddSubfolder passes the same pointer down
    // to each child.
    MemoryMessageFolder(std::string name, std::string containerClass, const bool* loggedOn)
        : m_name(std::move(name)), m_class(std::move(containerClass)), m_loggedOn(loggedOn)
    {
    }

    std::string Name() const override { return m_name; }
    std::string ContainerClass() const override { return m_class; }
    int32_t DefaultFolderType() const override { return m_defaultType; }
    IMessageFolder* FindSubfolder(const std::string& name) override
    {
        CheckLoggedOn("FindSubfolder");
        // Names match without regard to case, so "inbox" finds "Inbox"; the first match in
        // insertion order wins.
        for (auto& f : m_subfolders)
            if (::strcasecmp(f->m_name.c_str(), name.c_str()) == 0)
                return f.get();
        return nullptr;
    }
    IMessageFolder* AddSubfolder(const std::string& name, const std::string& containerClass) override
    {
        CheckLoggedOn("AddSubfolder");
        // A duplicate is judged the same case-blind way, so adding "work" beside "Work" throws
        // BadArgument.
        if (name.empty() || FindSubfolder(name))
            throw CRdoError(CRdoError::Code::BadArgument, "AddSubfolder",
                            "folder \"" + name + "\" is empty or exists in \"" + m_name + "\"");
        m_subfolders.push_back(std::make_unique<MemoryMessageFolder>(name, containerClass, m_loggedOn));
        return m_subfolders.back().get();
    }
    uint64_t SaveMessage(const MapiMessage& message, uint64_t replaceId) override
    {
        CheckLoggedOn("SaveMessage");
        // replaceId 0 means a new item; any other value must name an existing item, which is
        // overwritten in place and keeps its id.
        if (replaceId != 0)
        {
            auto it = m_items.find(replaceId);
            if (it == m_items.end())
                throw CRdoError(CRdoError::Code::NotFound, "SaveMessage",
                                "no item to replace in \"" + m_name + "\"");
            it->second = message;
            return replaceId;
        }
        // Ids count up from 1 in each folder, so 0 never names an item: the first two saves return
        // 1 and 2, and a replacement does not advance the counter.
        m_items.emplace(m_nextId, message);
        return m_nextId++;
    }
    // The count, the default type and the inspection accessors skip the log-on check, so tests can
    // read a folder after LogOff.
    size_t ItemCount() const override { return m_items.size(); }

    // Inspection for tests.
    void SetDefaultFolderType(int32_t type) { m_defaultType = type; }
    const std::vector<std::unique_ptr<MemoryMessageFolder>>& Subfolders() const { return m_subfolders; }
    const std::map<uint64_t, MapiMessage>& Items() const { return m_items; }

private:
    void CheckLoggedOn(const char* operation) const
    {
        if (!*m_loggedOn)
            throw CRdoError(CRdoError::Code::NotLoggedOn, operation,
                            "the store of folder \"" + m_name + "\" is closed");
    }

    std::string m_name;
    std::string m_class;
    const bool* m_loggedOn;
    int32_t m_defaultType = 0;
    std::vector<std::unique_ptr<MemoryMessageFolder>> m_subfolders;
    std::map<uint64_t, MapiMessage> m_items;
    uint64_t m_nextId = 1;
};

class MemoryMessageStore : public IMessageStore
{
public:
    explicit MemoryMessageStore(std::filesystem::path path) : m_path(std::move(path)) {}

    IMessageFolder* RootFolder() override { return &m_root; }
    // Logging off only clears the flag; the folders and their items stay in memory.
    void LogOff() override { m_loggedOn = false; }
    bool IsLoggedOn() const override { return m_loggedOn; }
    uint64_t FileSize() const override { return m_fileSize; }
    std::filesystem::path FilePath() const override { return m_path; }

    MemoryMessageFolder& Root() { return m_root; }
    void SetFileSize(uint64_t size) { m_fileSize = size; }

private:
    std::filesystem::path m_path;
    bool m_loggedOn = true;
    uint64_t m_fileSize = 0;
    // The root has an empty name and class and receives this store's flag, which reaches every
    // subfolder through AddSubfolder.
    MemoryMessageFolder m_root{"", "", &m_loggedOn};
};

} // namespace velquin
