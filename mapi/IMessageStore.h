// The seam between the savers and a concrete store (our PST writer, or the in-memory store of the tests):
// the savers write into its folders, which store/CRdoFolder.h names, and reach it through the session.
//
// Contract every implementation keeps:
//  1. A store is made by a StoreOpener (below) for one file path; it is logged on until LogOff.
//  2. Folders belong to the store and stay valid until it is destroyed; after LogOff every folder call
//     throws CRdoError (NotLoggedOn).
//  3. SaveMessage writes the message and returns its item id (never 0). Called again with that id it
//     replaces the item (a saver may save an item twice); the caller may drop the message afterwards,
//     so a writer can stream items to disk instead of keeping them.
//  4. Failures throw CRdoError with the operation, the folder or file and what went wrong; nothing fails
//     silently, and a LogOff that cannot complete the file says so.
#pragma once

#include "mapi/MapiMessage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace velquin
{

// What a store's encoder made of a message on a worker thread, for a folder of that store to write with
// nothing left to encode (SavePreparedMessage).
class PreparedMessage
{
public:
    virtual ~PreparedMessage() = default;
};

// Encodes messages for one store, on any thread and on several at once.
class IMessageEncoder
{
public:
    virtual ~IMessageEncoder() = default;
    // The message encoded as its store would write it now; null when it cannot be encoded ahead (it needs
    // something of the store that only the store's writer may take, or its encoding failed): the store
    // then encodes it itself, and meets any failure in order. Throws nothing.
    virtual std::unique_ptr<PreparedMessage> Prepare(const MapiMessage& message) const = 0;
};

// The DefaultFolderType of a drafts folder (olFolderDrafts in Outlook's folder types): the items saved into
// it stay unsent drafts.
inline constexpr int32_t kFolderTypeDrafts = 16;

class IMessageFolder
{
public:
    virtual ~IMessageFolder() = default;

    virtual std::string Name() const = 0;
    // "IPF.Note", "IPF.Appointment", "IPF.Contact", "IPF.Task"; empty for the root.
    virtual std::string ContainerClass() const = 0;
    // The kind of special folder (kFolderTypeDrafts for a drafts folder); ordinary folders: 0.
    virtual int32_t DefaultFolderType() const { return 0; }

    // The direct subfolder of that name (compared ignoring case, as Outlook does); nullptr when none.
    virtual IMessageFolder* FindSubfolder(const std::string& name) = 0;
    // Creates a direct subfolder; throws CRdoError when it cannot (also when the name is taken).
    virtual IMessageFolder* AddSubfolder(const std::string& name, const std::string& containerClass) = 0;

    // Writes an item into this folder (contract 3); replaceId 0 adds a new item.
    virtual uint64_t SaveMessage(const MapiMessage& message, uint64_t replaceId) = 0;
    // Adds an item as SaveMessage does, from what the store's encoder prepared of it (may be null). What
    // is written is the same either way; a preparation of another store, or of the store before it
    // changed in a way that matters, is not used.
    virtual uint64_t SavePreparedMessage(const MapiMessage& message, const PreparedMessage* prepared)
    {
        (void)prepared;
        return SaveMessage(message, 0);
    }
    virtual size_t ItemCount() const = 0;
};

class IMessageStore
{
public:
    virtual ~IMessageStore() = default;

    // The folder under which the savers build their tree.
    virtual IMessageFolder* RootFolder() = 0;
    // Completes and closes the file; a second call does nothing. Throws CRdoError when the file could
    // not be completed (the store is closed all the same).
    virtual void LogOff() = 0;
    virtual bool IsLoggedOn() const = 0;
    // Bytes the file takes now (what the split test of the savers compares with its limit).
    virtual uint64_t FileSize() const = 0;
    virtual std::filesystem::path FilePath() const = 0;
    // An encoder of messages into this store as it is now, for worker threads; null when the store
    // encodes everything itself. It may outlive the store (what it prepares then goes unused).
    virtual std::shared_ptr<const IMessageEncoder> MessageEncoder() { return nullptr; }
};

// Opens the PST at path, creating a new empty one when no file is there; password is empty for none
// and is never logged or stored in clear. Throws CRdoError on failure.
using StoreOpener = std::function<std::unique_ptr<IMessageStore>(const std::filesystem::path& path,
                                                                 const std::string& password)>;

// The opener that the sessions use: OpenPstStore unless replaced (tests put the in-memory store here).
// Passing an empty function restores OpenPstStore.
void SetStoreOpener(StoreOpener opener);
StoreOpener GetStoreOpener();

// Our PST writer's opener (defined in pst/OpenPstStore.cpp, by the PST writer).
std::unique_ptr<IMessageStore> OpenPstStore(const std::filesystem::path& path, const std::string& password);

} // namespace velquin
