// The profile reader's address books: Mork books read into cards and lists for the view and the save.
#include "profile/CProfileReader.h"

#include "contacts/BookItems.h"
#include "contacts/MorkAddressBook.h"

namespace velquin
{

AddressBookContents CProfileReader::ParseMorkAddressBook(const std::string& path)
{
    return StashBook(ReadMorkAddressBookFile(path), m_vecMorkContacts, m_vecMorkLists);
}

} // namespace velquin
