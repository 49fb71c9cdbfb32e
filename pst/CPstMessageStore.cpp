// The store seam implemented over our PST writer.
#include "pst/CPstMessageStore.h"

#include "platform/CRdoError.h"

#include <algorithm>
#include <map>

namespace velquin
{
namespace
{

// Outlook compares folder names without regard to case; ASCII folding covers the names savers make.
bool SameName(const std::string& a, const std::string& b)
{
    // Compares byte by byte, folding only 'A' to 'Z', and std::equal over both ranges gives false
    // when the lengths differ: "Inbox" and "INBOX" match, while any non-ASCII bytes must match
    // exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y)
                      {
                          auto lower = [](char c)
                          { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
                          return lower(x) == lower(y);
                      });
}

} // namespace

IMessageFolder* CPstMessageFolder::FindSubfolder(const std::string& name)
{
    // Called only for its NotLoggedOn throw on a closed store; the writer it returns is not needed
    // here.
    m_store.Writer("FindSubfolder");
    for (auto& f : m_subfolders)
        if (SameName(f->Name(), name))
            return f.get();
    return nullptr;
}

IMessageFolder* CPstMessageFolder::AddSubfolder(const std::string& name, const std::string& containerClass)
{
    CPstStoreWriter& writer = m_store.Writer("AddSubfolder");
    // The checks run in order: logged on, a non-empty name, then no subfolder of the same name.
    // Because FindSubfolder ignores case, "inbox" beside "Inbox" is refused.
    if (name.empty())
        throw CRdoError(CRdoError::Code::BadArgument, "AddSubfolder",
                        "empty folder name under \"" + m_name + "\"");
    if (FindSubfolder(name))
        throw CRdoError(CRdoError::Code::BadArgument, "AddSubfolder",
                        "folder \"" + name + "\" exists already under \"" + m_name + "\"");
    try
    {
        // The folder object is added only after the file has the folder. If AddFolder throws,
        // m_subfolders stays unchanged and back() below is never reached.
        uint32_t nid = writer.AddFolder(m_nid, name, containerClass);
        m_subfolders.push_back(std::make_unique<CPstMessageFolder>(m_store, nid, name, containerClass));
    }
    catch (const PstWriteError& e)
    {
        throw CRdoError(CRdoError::Code::WriteFailed, "AddSubfolder", e.what());
    }
    return m_subfolders.back().get();
}

uint64_t CPstMessageFolder::SaveMessage(const MapiMessage& message, uint64_t replaceId)
{
    return Save(message, replaceId, nullptr);
}

uint64_t CPstMessageFolder::SavePreparedMessage(const MapiMessage& message, const PreparedMessage* prepared)
{
    return Save(message, 0, prepared);
}

uint64_t CPstMessageFolder::Save(const MapiMessage& message, uint64_t replaceId,
                                 const PreparedMessage* prepared)
{
    CPstStoreWriter& writer = m_store.Writer("SaveMessage");
    // An id above 32 bits cannot be a node id, so it is refused before anything is written.
    // Otherwise it is narrowed to uint32_t, and 0 means a new message.
    if (replaceId > 0xFFFFFFFFull)
        throw CRdoError(CRdoError::Code::BadArgument, "SaveMessage", "no item " + std::to_string(replaceId));
    try
    {
        // A prepared message is always saved as new, since SavePreparedMessage passes replaceId 0.
        uint32_t nid = prepared ? writer.AddPreparedMessage(m_nid, message, prepared)
                                : writer.AddMessage(m_nid, message, static_cast<uint32_t>(replaceId));
        // Replacing an item leaves the count unchanged; only new items raise it.
        if (!replaceId)
            ++m_items;
        return nid;
    }
    catch (const PstWriteError& e)
    {
        throw CRdoError(CRdoError::Code::WriteFailed, "SaveMessage",
                        std::string(e.what()) + " (folder \"" + m_name + "\", subject \"" +
                            message.Subject() + "\")");
    }
}

CPstMessageStore::CPstMessageStore(const std::filesystem::path& path, const std::string& password)
    : m_path(path)
{
    try
    {
        // The file's display name is the stem of its path, so "Mail.pst" is shown as "Mail".
        m_writer.Create(path, path.stem().string(), password);
    }
    catch (const PstWriteError& e)
    {
        throw CRdoError(CRdoError::Code::WriteFailed, "LogonPstStore", e.what());
    }
    // Set only after Create succeeds, so Writer and the destructor work only on a file that was
    // created.
    m_loggedOn = true;
    m_root = std::make_unique<CPstMessageFolder>(*this, m_writer.IpmSubtree(), "Top of Personal Folders", "");
    // Deleted Items exists in every new PST; the savers find it like any other folder.
    m_root->AdoptSubfolder(m_writer.DeletedItems(), "Deleted Items", "IPF.Note");
}

CPstMessageStore::CPstMessageStore(ExistingPst existing) : m_path(existing.reader->Path())
{
    // A non-zero m_existingSize makes LogOff keep an unchanged original and adds the original's
    // bytes in FileSize.
    m_existingSize = existing.reader->FileSize();
    try
    {
        m_writer.Open(std::move(existing.reader), existing.ipmSubtree);
    }
    catch (const PstReadError& e)
    {
        throw CRdoError(CRdoError::Code::Damaged, "LogonPstStore", e.what());
    }
    catch (const PstWriteError& e)
    {
        throw CRdoError(CRdoError::Code::WriteFailed, "LogonPstStore", e.what());
    }
    m_loggedOn = true;
    // The folder objects mirror the file's folders below the top one, parents before children.
    std::map<uint32_t, CPstMessageFolder*> byNid;
    // A folder whose parent has no entry in byNid gets no folder object. This happens when it lies
    // outside the top folder or comes before its parent, and its children then have none either.
    for (const auto& f : m_writer.Folders())
    {
        if (f.nid == m_writer.IpmSubtree())
        {
            m_root = std::make_unique<CPstMessageFolder>(*this, f.nid, f.name, f.containerClass);
            byNid[f.nid] = m_root.get();
            continue;
        }
        auto parent = byNid.find(f.parent);
        if (parent != byNid.end())
            byNid[f.nid] = parent->second->AdoptSubfolder(f.nid, f.name, f.containerClass, f.count);
    }
}

CPstMessageStore::~CPstMessageStore()
{
    // Abandoning the writer leaves no file behind, because only Close gives the file its real
    // name.
    if (m_loggedOn)
        m_writer.Abandon();
}

IMessageFolder* CPstMessageStore::RootFolder()
{
    Writer("RootFolder");
    return m_root.get();
}

std::shared_ptr<const IMessageEncoder> CPstMessageStore::MessageEncoder()
{
    // After LogOff no encoder is handed out, so nothing more can be prepared for this file.
    return m_loggedOn ? m_writer.MessageEncoder() : nullptr;
}

CPstStoreWriter& CPstMessageStore::Writer(const char* operation)
{
    if (!m_loggedOn)
        throw CRdoError(CRdoError::Code::NotLoggedOn, operation, "the PST " + m_path.string() + " is closed");
    return m_writer;
}

void CPstMessageStore::LogOff()
{
    if (!m_loggedOn)
        return;
    // Cleared before Close, so a failed Close leaves the store logged off and the destructor does
    // not abandon the writer a second time.
    m_loggedOn = false;
    if (m_existingSize && !m_writer.HasAdditions())
    {
        m_writer.Abandon(); // nothing added: the original stays byte for byte as it was
        return;
    }
    try
    {
        m_writer.Close();
        // Close may have taken another name when the chosen one was taken, so FilePath reports the
        // name actually written.
        m_path = m_writer.FilePath();
    }
    catch (const PstWriteError& e)
    {
        m_writer.Abandon();
        throw CRdoError(CRdoError::Code::WriteFailed, "LogOff", e.what());
    }
    catch (const PstReadError& e)
    {
        // Damage found while carrying the original over: the original stays as it was.
        m_writer.Abandon();
        // A read error means the original could not be carried over; it is reported as Damaged,
        // not WriteFailed.
        throw CRdoError(CRdoError::Code::Damaged, "LogOff",
                        std::string(e.what()) + "; the file was left unchanged");
    }
}

} // namespace velquin
