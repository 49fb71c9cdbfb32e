// A store (a PST) of our session and the store collection of a profile logon.
#pragma once

#include "store/CRdoFolder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace velquin
{

class IMessageStore;

class CRdoStore
{
public:
    CRdoStore() = default;
    explicit CRdoStore(std::shared_ptr<IMessageStore> store) : m_store(std::move(store)) {}

    bool IsEmpty() const { return !m_store; }
    // The folder under which the savers build their tree; null for an empty store.
    CRdoFolder* GetRootFolder() const;
    // Bytes the store's file takes now.
    uint64_t GetFileSize() const;
    // Every store of ours is a PST file.
    bool IsPstStore() const { return !IsEmpty(); }
    std::filesystem::path GetFilePath() const;
    // The store behind the wrapper, for a saver that writes into the store a profile logon opened.
    std::shared_ptr<IMessageStore> Backing() const { return m_store; }

private:
    std::shared_ptr<IMessageStore> m_store;
};

// The stores a session has open; the first is the default store of a profile logon.
class CRdoStores
{
public:
    CRdoStores() = default;
    explicit CRdoStores(std::vector<std::shared_ptr<IMessageStore>> stores)
        : m_stores(std::make_shared<std::vector<std::shared_ptr<IMessageStore>>>(std::move(stores)))
    {
    }

    bool IsEmpty() const { return !m_stores; }
    CRdoStore GetDefaultStore() const;
    int32_t GetCount() const { return m_stores ? int32_t(m_stores->size()) : 0; }
    // The store at a 1-based index; empty outside the range.
    CRdoStore Item(int32_t index) const;

private:
    std::shared_ptr<std::vector<std::shared_ptr<IMessageStore>>> m_stores;
};

} // namespace velquin
