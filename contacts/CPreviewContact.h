// The contacts object shared by every contact source: the reader of SQLite address books with the
// cards and lists it read, and the contact save request made of one card. A book's cards and lists reach
// the save through its item sink (YieldBookItems of contacts/BookItems.h hands them on), which writes them
// with the object's writers, SaveContact and SaveDistributionList: those are CPreviewContactWriter in
// mapi/, so that the save writes a contact without including a book reader.
#pragma once

#include "contacts/ContactCard.h"
#include "records/ItemSaveRequest.h"

#include <filesystem>
#include <vector>

namespace velquin
{

class CPreviewContact
{
public:
    // The cards and lists of the SQLite address book read last (the records SqliteContactRecord and
    // SqliteListRecord are these cards and lists).
    std::vector<ContactList> m_vecSqliteLists;
    std::vector<ContactCard> m_vecSqliteContacts;

    // Reads a SQLite address book into m_vecSqliteContacts and m_vecSqliteLists (replacing what they
    // held). Returns the issues met and, when the book could not be read at all, its error; the tables
    // are then empty.
    AddressBookContents ReadAddressBookDatabase(const std::filesystem::path& path);

    // The request parts of one card: its property set, and its subject (the card's title) and body (its
    // notes, then whatever the card holds that no contact field takes, one "label: value" line each).
    static void FillContactSave(const ContactCard& card, ContactSaveDetails& details,
                                SaveItemContext& context);
};

} // namespace velquin
