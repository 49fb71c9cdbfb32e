// The contacts object shared by every contact source: the contact save request made of one card (its
// SQLite books are read by ReadAddressBookDatabaseFile of contacts/AddressBookDatabase.h). A book's cards and
// lists reach the save through its item sink (YieldBookItems of contacts/BookItems.h hands them on), which
// writes them with the object's writers, SaveContact and SaveDistributionList: those are
// CPreviewContactWriter in mapi/, so that the save writes a contact without including a book reader.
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
    // The request parts of one card: its property set, and its subject (the card's title) and body (its
    // notes, then whatever the card holds that no contact field takes, one "label: value" line each).
    static void FillContactSave(const ContactCard& card, ContactSaveDetails& details,
                                SaveItemContext& context);
};

} // namespace velquin
