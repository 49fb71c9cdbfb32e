// A folder of the file output that takes items as a store folder does: each item saved into it becomes
// one .msg file, named after its subject. The contact and list writers write MSG files through it
// without knowing they are not writing into a store.
#pragma once

#include "mapi/IMessageStore.h"
#include "output/OutputNames.h"

#include <filesystem>
#include <string>

namespace velquin
{

class MsgFileFolder : public IMessageFolder
{
public:
    // folder must exist; name is the tree folder's name, for failure lines; counters (when given) are the
    // save's, where each name's search goes on.
    MsgFileFolder(std::filesystem::path folder, std::string name, OutputNameCounters* counters = nullptr);

    std::string Name() const override { return m_strName; }
    std::string ContainerClass() const override { return std::string(); }
    IMessageFolder* FindSubfolder(const std::string&) override { return nullptr; }
    // A file folder has no subfolders of its own: throws CRdoError (NotSupported).
    IMessageFolder* AddSubfolder(const std::string& name, const std::string& containerClass) override;

    // Writes the item as "<subject>.msg" ("unknown.msg" without a subject) at the first free name, whole
    // or not at all; a replaceId is not supported. Throws CRdoError when the file cannot be written.
    uint64_t SaveMessage(const MapiMessage& message, uint64_t replaceId) override;
    size_t ItemCount() const override { return m_nItems; }
    // Why an item could not be written because the disk (or the user's quota) is full, naming the file;
    // empty while none failed so. Every later file would fail the same way.
    const std::string& OutOfRoom() const { return m_strOutOfRoom; }

private:
    std::filesystem::path m_folder;
    std::string m_strName;
    OutputNameCounters* m_pCounters = nullptr;
    size_t m_nItems = 0;
    std::string m_strOutOfRoom;
};

} // namespace velquin
