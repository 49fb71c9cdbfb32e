// The replaceable store opener of the sessions.
#include "mapi/IMessageStore.h"

#include <mutex>

namespace velquin
{
namespace
{

std::mutex g_openerLock;
StoreOpener g_opener;

} // namespace

void SetStoreOpener(StoreOpener opener)
{
    std::lock_guard<std::mutex> lock(g_openerLock);
    g_opener = std::move(opener);
}

StoreOpener GetStoreOpener()
{
    std::lock_guard<std::mutex> lock(g_openerLock);
    if (g_opener)
        return g_opener;
    return &OpenPstStore;
}

} // namespace velquin
