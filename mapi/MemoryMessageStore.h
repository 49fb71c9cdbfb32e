// A store kept in memory: folders and copies of the saved items. It backs the session and the savers in
// tests and stands for a store whose content is inspected rather than written to disk.
#pragma once

#include "mapi/IMessageStore.h"

#include <map>
#include <vector>

namespace velquin
{

class MemoryMessageFolder : public IMessageFolder
{
public:
    // loggedOn is not owned here and must outlive the folder. It is read on each checked call.
    MemoryMessageFolder(std::string name, std::string containerClass, const bool* loggedOn)
        : m_name(std::move(name)), m_class(std::move(containerClass)), m_loggedOn(loggedOn)
    {
    }

    std::string Name() const override { return m_name; }
    std::string ContainerClass() const override { return m_class; }
    int32_t DefaultFolderType() const override { return m_defaultType; }
    // Only FindSubfolder, AddSubfolder and SaveMessage check the logged-on flag. The getters and
    // the inspection members below keep working after LogOff.
    IMessageFolder* FindSubfolder(const std::string& name) override;
    IMessageFolder* AddSubfolder(const std::string& name, const std::string& containerClass) override;
    uint64_t SaveMessage(const MapiMessage& message, uint64_t replaceId) override;
    size_t ItemCount() const override { return m_items.size(); }

    // Inspection for tests.
    void SetDefaultFolderType(int32_t type) { m_defaultType = type; }
    // unique_ptr keeps each subfolder at a fixed address. Pointers returned by AddSubfolder
    // therefore stay valid when the vector grows.
    const std::vector<std::unique_ptr<MemoryMessageFolder>>& Subfolders() const { return m_subfolders; }
    const std::map<uint64_t, MapiMessage>& Items() const { return m_items; }

private:
    void CheckLoggedOn(const char* operation) const;

    std::string m_name;
    std::string m_class;
    const bool* m_loggedOn;
    int32_t m_defaultType = 0;
    std::vector<std::unique_ptr<MemoryMessageFolder>> m_subfolders;
    std::map<uint64_t, MapiMessage> m_items;
    // This is the id for the next new item. It starts at 1 because SaveMessage reads 0 as "nothing
    // to replace".
    uint64_t m_nextId = 1;
};

// RootFolder and Root hand out the same m_root. The path and file size are only recorded: the
// constructor sets the path, and SetFileSize sets the size.
class MemoryMessageStore : public IMessageStore
{
public:
    explicit MemoryMessageStore(std::filesystem::path path) : m_path(std::move(path)) {}

    IMessageFolder* RootFolder() override { return &m_root; }
    // Nothing here sets the flag back to true, so a logged-off store stays closed.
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
    // This member is declared after m_loggedOn, so that member already exists when the root takes
    // its address.
    MemoryMessageFolder m_root{"", "", &m_loggedOn};
};

} // namespace velquin
