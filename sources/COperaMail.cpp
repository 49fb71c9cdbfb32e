// Opera Mail and Mozilla Mail: file search, address-book choice and the two nodes.
#include "sources/COperaMail.h"

#include "contacts/OperaAddressBook.h"
#include "engine/PassedOverLinks.h"
#include "engine/PathParts.h"
#include "engine/WholeFile.h"
#include "platform/AsciiText.h"
#include "sources/CClawsMail.h"
#include "sources/MessageFolderTree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

bool HasExtension(const std::string& name, const std::string& extension)
{
    return name.size() > extension.size() && LowerAscii(name).ends_with(extension);
}

// A Mozilla address-book export: LDIF ("dn:" or "version:" first) or tab-separated fields.
bool LooksLikeAddressBook(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line))
        return false;
    return line.rfind("dn:", 0) == 0 || line.rfind("version:", 0) == 0 ||
           line.find('\t') != std::string::npos;
}

void Search(const std::string& folder, bool mozilla, const std::atomic<bool>* stop,
            const LinkPassedOver& onLink, OperaMailFiles& found)
{
    const std::string mailExtension = mozilla ? ".txt" : ".mbs";
    const std::string bookExtension = mozilla ? ".txt" : ".adr";
    const auto files = ListFolderFiles(
        folder, [](const std::string&) { return true; }, stop);
    for (const std::string& file : files)
    {
        const std::string name = FileNameFromPath(file);
        if (HasExtension(name, mailExtension) && (!mozilla || CClawsMail::IsMailHeaderFile(file)))
            found.arrMail.push_back(file);
        else if (HasExtension(name, bookExtension) && (!mozilla || LooksLikeAddressBook(file)))
            found.strAddressBook = file; // never a file already taken as mail
    }
    for (const std::string& name : SubFolderNames(folder, onLink))
    {
        if (stop && *stop)
            break;
        if (!name.empty() && name[0] != '.')
            Search(folder + static_cast<char>(fs::path::preferred_separator) + name, mozilla, stop, onLink,
                   found);
    }
}

} // namespace

std::string FileNameFromPath(const std::string& path)
{
    return GetLastPathPart(path);
}

COperaMail::COperaMail(ConversionState& state, IFrameServices& frame) : m_state(state), m_frame(frame) {}

std::string COperaMail::MailNodeName(bool mozilla)
{
    return mozilla ? "MozillaMail" : "OperaMail";
}

int COperaMail::IsMailFile(const std::string& path)
{
    return CClawsMail::IsMailHeaderFile(path);
}

void COperaMail::AddContactNodes(const std::string& book)
{
    // Each node names the book and, in its label, the position of the folder it stands for (empty for
    // the contacts outside every folder), so that two folders of one name stay apart.
    const auto add = [&](const std::string& name, const std::string& position, TreeItem parent)
    {
        stParentChildRelationShip node;
        node.strName = name;
        node.strText = position;
        node.strPath = book;
        node.nKind = kFolderContacts;
        return InsertFolderNode(m_state, m_frame, node, parent);
    };
    std::map<std::string, TreeItem> items;
    items[std::string()] = add("Contacts", std::string(), m_state.m_scan.m_hScanRootItem);
    std::string bytes;
    if (!items[std::string()] || !ReadWholeFile(book, bytes))
        return;
    for (const OperaFolderPosition& folder : CollectOperaFolderPaths(ReadOperaAddressBook(bytes)))
    {
        // A node needs a name; a folder without one still shows its contacts.
        items[folder.strPosition] = add(folder.strName.empty() ? std::string("Folder") : folder.strName,
                                        folder.strPosition, items[folder.strParent]);
    }
    m_state.m_scan.m_bInsertUnderParent = 0;
}

OperaMailFiles COperaMail::FindFiles(const std::string& folder, bool mozilla, const std::atomic<bool>* stop,
                                     const LinkPassedOver& onLink)
{
    OperaMailFiles found;
    std::string root = folder;
    while (root.size() > 1 && root.back() == static_cast<char>(fs::path::preferred_separator))
        root.pop_back();
    Search(root, mozilla, stop, onLink, found);
    return found;
}

void COperaMail::StartScan(const std::string& path)
{
    try
    {
        const bool mozilla = m_state.m_selection.m_bMozillaMail != 0;
        m_state.m_job.m_nProgressPhase = 1;
        m_frame.UpdateProgress();
        const OperaMailFiles found =
            FindFiles(path, mozilla, &m_state.m_job.m_bStopProcess, ReportLinksPassedOver(m_state, m_frame));
        m_state.m_scan.m_arrMessageFiles = found.arrMail;
        const int64_t count = int64_t(found.arrMail.size());
        if (count > 0)
            m_frame.AddLogLine(path);
        m_state.m_scan.m_arrLogDetails.push_back({MailNodeName(mozilla), count});

        stParentChildRelationShip mail;
        mail.strName = MailNodeName(mozilla);
        mail.strText = path; // the folder a save searches again for its files
        mail.strPath = path;
        mail.hParent = m_state.m_scan.m_hScanRootItem;
        mail.nEmpty = count == 0 ? 1 : 0;
        mail.nKind = kFolderMail;
        m_state.m_scan.m_bInsertUnderParent = 0;
        m_state.m_scan.m_hLastInsertedItem = m_frame.AddFolderToTree(mail);
        if (count > 0)
            m_state.m_scan.m_hInitialFolderItem = m_state.m_scan.m_hLastInsertedItem;

        // The address book's own contacts are read and saved on the address-book road; the node names it.
        // Without a book there is no node: a ticked node with nothing behind it would make every save
        // report an address book it could not save.
        if (found.strAddressBook.empty())
            return;
        AddContactNodes(found.strAddressBook);
    }
    catch (const std::exception&)
    {
        // What was found stays.
    }
}

} // namespace velquin
