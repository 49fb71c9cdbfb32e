// The book of an address-book node as a save writes it and counts it, read by the reader its file type
// needs, so that the save writes what it is given and constructs no reader.
#pragma once

#include "contacts/ContactCard.h"
#include "state/ConversionState.h"

namespace velquin
{

// The cards of the node's book (ContactsReaderFor picks the reader), and the lists of the books that keep
// them for a save (a Mork or SQLite book, an LDIF export; a text or hotlist book's node stands for one of
// its groups, whose cards alone are saved). A node that only holds other books reads nothing.
AddressBookContents ReadAddressBookNode(const ConversionState& state, const stParentChildRelationShip& node);

} // namespace velquin
