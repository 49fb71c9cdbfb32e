// The book of an address-book node.
#include "profile/AddressBookNode.h"

#include "contacts/AddressBookDatabase.h"
#include "contacts/ContactTextExport.h"
#include "contacts/MozillaAddressBook.h"
#include "contacts/OperaAddressBook.h"
#include "profile/CProfileReader.h"
#include "profile/MorkAddressBook.h"

namespace velquin
{

AddressBookContents ReadAddressBookNode(const ConversionState& state, const stParentChildRelationShip& node)
{
    if (node.nEmpty != 0 && node.strPath.empty())
        return {};
    switch (ContactsReaderFor(state, node.strPath))
    {
    case ContactsReader::SqliteDatabase:
        return ReadAddressBookDatabaseFile(node.strPath);
    case ContactsReader::Mork:
        return ReadMorkAddressBookFile(node.strPath);
    case ContactsReader::TextFile:
    {
        AddressBookContents book = ReadContactTextFile(node.strPath, node.strText);
        book.arrLists.clear();
        return book;
    }
    case ContactsReader::OperaHotlist:
    {
        AddressBookContents book = ReadOperaAddressBookFile(node.strPath, node.strText);
        book.arrLists.clear();
        return book;
    }
    case ContactsReader::MozillaExport:
        return ReadMozillaAddressBookFile(node.strPath);
    }
    return {};
}

} // namespace velquin
