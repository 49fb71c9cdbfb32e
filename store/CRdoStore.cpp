// Stores of a session.
#include "store/CRdoStore.h"

#include "platform/CRdoError.h"

namespace velquin
{

CRdoFolder* CRdoStore::GetRootFolder() const
{
    if (!m_store)
        return nullptr;
    if (!m_store->IsLoggedOn())
        throw CRdoError(CRdoError::Code::NotLoggedOn, "GetRootFolder",
                        "store " + m_store->FilePath().string());
    IMessageFolder* root = m_store->RootFolder();
    if (!root)
        throw CRdoError(CRdoError::Code::NotFound, "GetRootFolder", "store " + m_store->FilePath().string());
    return root;
}

uint64_t CRdoStore::GetFileSize() const
{
    return m_store ? m_store->FileSize() : 0;
}

std::filesystem::path CRdoStore::GetFilePath() const
{
    return m_store ? m_store->FilePath() : std::filesystem::path();
}

CRdoStore CRdoStores::GetDefaultStore() const
{
    return Item(1);
}

CRdoStore CRdoStores::Item(int32_t index) const
{
    if (!m_stores || index < 1 || size_t(index) > m_stores->size())
        return {};
    return CRdoStore((*m_stores)[size_t(index - 1)]);
}

} // namespace velquin
