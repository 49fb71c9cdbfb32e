// Opera Mail and Mozilla Mail: file search, address-book choice and the two nodes.
#include "sources/COperaMail.h"

#include "contacts/AddressBookNode.h"
#include "contacts/MozillaAddressBook.h"
#include "contacts/OperaAddressBook.h"
#include "engine/CMailboxEngine.h"
#include "engine/MailFileProbe.h"
#include "engine/MailboxNodeLoad.h"
#include "engine/MessageFiles.h"
#include "engine/PassedOverLinks.h"
#include "engine/PathParts.h"
#include "engine/ScanInputNotes.h"
#include "engine/ScanLogRow.h"
#include "engine/WholeFile.h"
#include "platform/AsciiText.h"
#include "platform/PathText.h"
#include "sources/CMacLiveMail.h"
#include "sources/MessageFolderTree.h"
#include "state/MailClientTable.h"

#include <algorithm>
#include <filesystem>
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

void Search(const std::string& folder, bool mozilla, const std::atomic<bool>* stop,
            const LinkPassedOver& onLink, OperaMailFiles& found)
{
    std::string error;
    const auto files = ListFolderFiles(
        folder, [](const std::string&) { return true; }, stop, &error);
    for (const std::string& file : files)
    {
        const std::string name = FileNameFromPath(file);
        const auto takeMail = [&]
        {
            const MailFileProbe probe = ProbeMailFile(file);
            if (probe.IsMessageFile())
            {
                found.arrMail.push_back(file);
                found.arrTaken.push_back(MessageFileOf(file, probe));
            }
            else
                found.arrPassedOver.push_back({file, probe.Why()});
        };
        if (!mozilla)
        {
            if (HasExtension(name, ".mbs"))
                takeMail();
            else if (HasExtension(name, ".adr") && COperaMail::IsOperaAddressBook(file))
                found.arrAddressBooks.push_back(file);
        }
        // A book's first bytes tell it apart from a message for certain; a message is taken on the weaker
        // test of its first line only when the file is no book.
        else if (HasMozillaBookExtension(name) && DetectMozillaBookFile(file) != MozillaBookFormat::None)
            found.arrAddressBooks.push_back(file);
        else if (HasExtension(name, ".txt"))
            takeMail();
        else if (HasMozillaBookExtension(name))
            found.arrPassedOver.push_back(
                {file, "it is neither a message nor an LDIF or tab-separated address book export"});
    }
    std::vector<std::string> special;
    const std::vector<std::string> names =
        SubFolderNames(folder, onLink, error.empty() ? &error : nullptr, &special);
    for (PassedOverInput& passed : ListingPassedOver(folder, error, special))
        found.arrPassedOver.push_back(std::move(passed));
    for (const std::string& name : names)
    {
        if (stop && *stop)
            break;
        if (!name.empty() && name[0] != '.')
            Search(folder + static_cast<char>(fs::path::preferred_separator) + name, mozilla, stop, onLink,
                   found);
    }
}

// What a book's log row says it is.
std::string BookFormatText(const std::string& book, bool mozilla)
{
    if (!mozilla)
        return "Format: Opera hotlist";
    return DetectMozillaBookFile(book) == MozillaBookFormat::Ldif ? "Format: LDIF export"
                                                                  : "Format: tab-separated export";
}

} // namespace

std::string FileNameFromPath(const std::string& path)
{
    return GetLastPathPart(path);
}

COperaMail::COperaMail(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine)
    : AddressBookSource(reader.frame, reader.stop, browse.selection), m_reader(std::move(reader)),
      m_browse(browse), m_engine(engine)
{
}

void COperaMail::LoadFolderItems(TreeItem folder)
{
    if (m_browse.scan.m_pSelectedFolder && m_browse.scan.m_pSelectedFolder->nKind == kFolderContacts)
        LoadSelectedNode(m_reader.frame, m_browse,
                         [this](const stParentChildRelationShip& node)
                         { LoadAddressBookNode(m_reader.frame, m_browse, node); });
    else
        m_engine.LoadFolderItems(folder);
}

void COperaMail::PreviewMessage()
{
    PreviewMessageFile(m_browse.preview, m_engine);
}

std::string COperaMail::MailNodeName(bool mozilla)
{
    return mozilla ? "MozillaMail" : "OperaMail";
}

bool COperaMail::IsOperaAddressBook(const std::string& path)
{
    if (EqualsAsciiNoCase(FileNameFromPath(path), "contacts.adr"))
        return true;
    // Opera's bookmarks and notes are hotlists of the same form, of "#URL" and "#NOTE" entries.
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    for (size_t at = bytes.find("#CONTACT"); at != std::string::npos; at = bytes.find("#CONTACT", at + 1))
    {
        size_t start = at;
        while (start > 0 && (bytes[start - 1] == ' ' || bytes[start - 1] == '\t'))
            --start;
        if (start == 0 || bytes[start - 1] == '\n')
            return true;
    }
    return false;
}

void COperaMail::AddContactNodes(const std::vector<std::string>& books)
{
    if (books.size() == 1)
    {
        AddBookNodes(books.front(), "Contacts", m_browse.scan.m_hScanRootItem);
        return;
    }
    // Several books: "Contacts" only holds them, each book a node of its own named by its file.
    stParentChildRelationShip group;
    group.strName = "Contacts";
    group.nKind = kFolderContacts;
    group.nEmpty = 1;
    const TreeItem item =
        InsertFolderNode(m_browse.scan, m_reader.frame, group, m_browse.scan.m_hScanRootItem);
    for (const std::string& book : books)
        if (item)
            AddBookNodes(book, FileNameFromPath(book), item);
    m_browse.scan.m_bInsertUnderParent = 0;
}

void COperaMail::AddBookNodes(const std::string& book, const std::string& name, TreeItem parent)
{
    // Each node names the book and, in its label, the position of the folder it stands for (empty for
    // the contacts outside every folder), so that two folders of one name stay apart.
    const auto add = [&](const std::string& text, const std::string& position, TreeItem under)
    {
        stParentChildRelationShip node;
        node.strName = text;
        node.strText = position;
        node.strPath = book;
        node.nKind = kFolderContacts;
        return InsertFolderNode(m_browse.scan, m_reader.frame, node, under);
    };
    std::map<std::string, TreeItem> items;
    items[std::string()] = add(name, std::string(), parent);
    std::string bytes;
    // Mozilla's exports have no folders; their mailing lists are cards of the book's own node. A book
    // that cannot be read keeps its one node, whose load names the file and the reason.
    if (KeepsMozillaMailFiles(m_browse.selection) || !items[std::string()] || !ReadWholeFile(book, bytes))
        return;
    for (const OperaFolderPosition& folder : CollectOperaFolderPaths(ReadOperaAddressBook(bytes)))
    {
        // A node needs a name; a folder without one still shows its contacts.
        items[folder.strPosition] = add(folder.strName.empty() ? std::string("Folder") : folder.strName,
                                        folder.strPosition, items[folder.strParent]);
    }
    m_browse.scan.m_bInsertUnderParent = 0;
}

OperaMailFiles COperaMail::FindFiles(const std::string& folder, bool mozilla, const std::atomic<bool>* stop,
                                     const LinkPassedOver& onLink)
{
    OperaMailFiles found;
    const std::string root = StripTrailingSeparators(folder);
    Search(root, mozilla, stop, onLink, found);
    if (!mozilla && found.arrAddressBooks.empty())
    {
        const fs::path beside = fs::path(root).parent_path() / "contacts.adr";
        std::error_code ec;
        if (fs::path(root).has_relative_path() && fs::is_regular_file(beside, ec) &&
            !fs::is_symlink(beside, ec))
            found.arrAddressBooks.push_back(beside.string());
    }
    return found;
}

void COperaMail::StartScan(const std::string& path)
{
    try
    {
        const bool mozilla = KeepsMozillaMailFiles(m_browse.selection);
        m_browse.job.m_nProgressPhase = 1;
        m_reader.frame.UpdateProgress();
        const OperaMailFiles found =
            FindFiles(path, mozilla, &m_reader.stop, ReportLinksPassedOver(m_browse.scan, m_reader.frame));
        m_browse.scan.m_arrMessageFiles = found.arrMail;
        for (const PassedOverInput& input : found.arrPassedOver)
            NotePassedOver(m_browse.scan, m_reader.frame, input.strPath, input.strWhy);
        RecordFolderFiles(m_browse.scan, path, found.arrMail);
        // The messages, as the save takes them: a file in mbox form holds as many as the save cuts from it.
        int64_t count = 0;
        for (const std::string& file : found.arrMail)
            count += CountMessageFileItems(file, IsChosenInput(m_browse.selection, file), &m_reader.stop);
        if (count > 0)
            LogScannedMailbox(m_browse.log, m_reader.frame, path, TotalFileBytes(found.arrMail), count);
        m_browse.scan.m_arrLogDetails.push_back({MailNodeName(mozilla), count});

        stParentChildRelationShip mail;
        mail.strName = MailNodeName(mozilla);
        mail.strText = path; // the folder a save searches again for its files
        mail.strPath = path;
        mail.hParent = m_browse.scan.m_hScanRootItem;
        mail.nEmpty = count == 0 ? 1 : 0;
        mail.nKind = kFolderMail;
        m_browse.scan.m_bInsertUnderParent = 0;
        m_browse.scan.m_hLastInsertedItem = m_reader.frame.AddFolderToTree(mail);
        if (count > 0)
            m_browse.scan.m_hInitialFolderItem = m_browse.scan.m_hLastInsertedItem;

        // The address books' own contacts are read and saved on the address-book road; the nodes name
        // them. Without a book there is no node: a ticked node with nothing behind it would make every
        // save report an address book it could not save.
        if (!found.arrAddressBooks.empty())
            AddContactNodes(found.arrAddressBooks);
        for (const std::string& book : found.arrAddressBooks)
            m_reader.frame.AddLogItemsLine({"Address book \"" + FileNameFromPath(book) + "\"", book,
                                            FileBytes(book), BookFormatText(book, mozilla), kFolderContacts});
    }
    catch (const std::exception& error)
    {
        // What was found stays; the rest is named.
        NoteScanEndedOnError(m_browse.scan, m_reader.frame, path, error);
    }
}

NodeMails COperaMail::ListNodeMails(const stParentChildRelationShip& node, const std::string&,
                                    const std::atomic<bool>* stop) const
{
    return MessageFilesNode(m_browse.scan, m_browse.selection,
                            FindFiles(node.strPath, KeepsMozillaMailFiles(m_browse.selection), stop).arrTaken,
                            node.strPath, {});
}

} // namespace velquin
