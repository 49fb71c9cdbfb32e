// Opera Mail's address book, a hotlist text file ("contacts.adr"): its contacts and nested folders read
// from the bytes, and the card of one contact, which the contacts view and the savers share.
#pragma once

#include "contacts/ContactCard.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// One contact. Values are UTF-8 as written (bytes that are no UTF-8 became U+FFFD); a value that
// held several addresses or lines keeps Opera's separator, U+0002 U+0002, until the card is built.
struct OperaContactEntry
{
    std::string m_wsName;
    std::string m_wsUrl;
    std::string m_wsMail; // every address of the contact, U+0002 U+0002 between two of them
    std::string m_wsPhone;
    std::string m_wsFax;
    std::string m_wsPostalAddress;
    std::string m_wsPictureUrl;
    std::string m_wsIcon;
    std::string m_wsDescription;
};

struct OperaFolderEntry
{
    std::string m_wsName;
    std::string m_wsDescription;
    std::vector<OperaContactEntry> m_vecContacts; // directly in the folder, in file order
    std::vector<OperaFolderEntry> m_vecFolders;   // its subfolders, in file order
};

struct OperaAddressBook
{
    std::vector<OperaContactEntry> m_vecOperaContacts; // outside every folder
    std::vector<OperaFolderEntry> m_vecOperaFolders;   // the top-level folders
};

// Reads the text of a hotlist. "#CONTACT" and "#FOLDER" lines (white space around them aside) open an
// entry, a line that is "-" alone closes the innermost folder, an empty line ends a contact. Attribute
// lines are "KEY=value": the key is the text before the first "=" without its indentation, compared
// exactly, and the value everything after that "=". A contact that another structure line or the end of
// the text interrupts is kept, and so is a folder that is never closed: no entry is lost to a missing
// line. Any text reads; what is no hotlist gives an empty book.
OperaAddressBook ReadOperaAddressBook(std::string_view text);

// Applies one attribute line to the entry; a line of another key is ignored.
void ParseOperaContactLine(OperaContactEntry& entry, std::string_view line);
void ParseOperaFolderLine(OperaFolderEntry& folder, std::string_view line);

// The card of one contact, the same wherever the contact lies in the book: NAME is the display name,
// the addresses of MAIL the e-mail addresses one to three (any further address a line of MoreDetails),
// PHONE the other telephone, FAX the fax, POSTALADDRESS the other address as one text, URL the web page
// and DESCRIPTION the notes. Opera's line separator in a value becomes a line break.
ContactCard OperaContactCard(const OperaContactEntry& entry);

// The folder a position names: the indexes of the folder in its parent's list from the top down, joined
// by "/" ("2/0" is the first subfolder of the third top-level folder). Null when none is there.
const OperaFolderEntry* FindOperaFolder(const OperaAddressBook& book, std::string_view position);

// Every folder of the book from the top down, parents before their subfolders: its position (as
// FindOperaFolder reads it), its name and the position of its parent (empty at the top).
struct OperaFolderPosition
{
    std::string strPosition;
    std::string strName;
    std::string strParent;
};
std::vector<OperaFolderPosition> CollectOperaFolderPaths(const OperaAddressBook& book);

// The cards of the contacts a node stands for: those outside every folder for an empty position, else
// those directly in the folder at that position (its subfolders have nodes of their own).
std::vector<ContactCard> OperaContactCards(const OperaAddressBook& book, std::string_view position);

// Reads the hotlist file (opened read-only) and gives the cards of the node at position; strError when
// the file cannot be read.
AddressBookContents ReadOperaAddressBookFile(const std::filesystem::path& path, std::string_view position);

} // namespace velquin
