// Our PST file behind the store seam: a new Unicode PST written by CPstStoreWriter, with folders that
// find or add subfolders and stream saved items into the file.
#pragma once

#include "mapi/IMessageStore.h"
#include "pst/CPstStoreWriter.h"
#include "pst/PstProbe.h"

#include <memory>
#include <vector>

namespace velquin
{

class CPstMessageStore;

class CPstMessageFolder : public IMessageFolder
{
public:
    CPstMessageFolder(CPstMessageStore& store, uint32_t nid, std::string name, std::string containerClass)
        : m_store(store), m_nid(nid), m_name(std::move(name)), m_class(std::move(containerClass))
    {
    }

    std::string Name() const override { return m_name; }
    std::string ContainerClass() const override { return m_class; }
    IMessageFolder* FindSubfolder(const std::string& name) override;
    IMessageFolder* AddSubfolder(const std::string& name, const std::string& containerClass) override;
    uint64_t SaveMessage(const MapiMessage& message, uint64_t replaceId) override;
    uint64_t SavePreparedMessage(const MapiMessage& message, const PreparedMessage* prepared) override;
    size_t ItemCount() const override { return m_items; }

    // Makes a folder that is in the file already (Deleted Items of a new file, the folders of an
    // existing one) known as a subfolder.
    CPstMessageFolder* AdoptSubfolder(uint32_t nid, const std::string& name,
                                      const std::string& containerClass, size_t items = 0)
    {
        m_subfolders.push_back(std::make_unique<CPstMessageFolder>(m_store, nid, name, containerClass));
        m_subfolders.back()->m_items = items;
        return m_subfolders.back().get();
    }

private:
    uint64_t Save(const MapiMessage& message, uint64_t replaceId, const PreparedMessage* prepared);

    CPstMessageStore& m_store;
    uint32_t m_nid;
    std::string m_name;
    std::string m_class;
    size_t m_items = 0;
    std::vector<std::unique_ptr<CPstMessageFolder>> m_subfolders;
};

class CPstMessageStore : public IMessageStore
{
public:
    // Creates the file, protected by the password when one is given; throws CRdoError (WriteFailed) when
    // it cannot. The file replaces nothing: when its name is taken by the time LogOff completes it, it
    // takes the next free name of AlternativePstName's series, which FilePath gives from then on.
    explicit CPstMessageStore(const std::filesystem::path& path, const std::string& password = {});
    // Adds to an existing file that passed OpenExistingPst: the file is rewritten at LogOff and replaces the
    // original only when complete. Throws CRdoError (Damaged, WriteFailed).
    explicit CPstMessageStore(ExistingPst existing);
    // A store destroyed before LogOff leaves no file: only a completed PST gets the real name.
    ~CPstMessageStore() override;

    IMessageFolder* RootFolder() override;
    void LogOff() override;
    bool IsLoggedOn() const override { return m_loggedOn; }
    // An existing file's bytes count with what was added to it.
    uint64_t FileSize() const override { return m_existingSize + m_writer.FileSize(); }
    std::filesystem::path FilePath() const override { return m_path; }
    std::shared_ptr<const IMessageEncoder> MessageEncoder() override;

    // Used by the folders.
    CPstStoreWriter& Writer(const char* operation);

private:
    std::filesystem::path m_path;
    CPstStoreWriter m_writer;
    bool m_loggedOn = false;
    uint64_t m_existingSize = 0;
    std::unique_ptr<CPstMessageFolder> m_root;
};

} // namespace velquin
