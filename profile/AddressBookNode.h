// The book of an address-book node, read by the reader its file type needs: as the sources of the clients
// that keep books hand it to a save and count it, so that the save writes what it is given.
#pragma once

#include "contacts/ContactCard.h"
#include "state/ConversionState.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"

namespace velquin
{

// The cards of the node's book (ContactsReaderFor picks the reader), and the lists of the books that keep
// them for a save (a Mork or SQLite book, an LDIF export; a text or hotlist book's node stands for one of
// its groups, whose cards alone are saved). A node that only holds other books reads nothing.
AddressBookContents ReadAddressBookNode(const ConversionState& state, const stParentChildRelationShip& node);

// The node's book read for a save and handed to sink as every client's book is: what its reading met
// (named with the book), then every card as a contact and every list it keeps as a distribution list.
// Repairs of the reading that name no card go to frame's log; a stop request ends the book.
void ReadAddressBookItems(const ConversionState& state, IFrameServices& frame,
                          const stParentChildRelationShip& node, NodeItemSink& sink);
// The items ReadAddressBookItems hands on for the node: each card and list, and the failures it names.
int64_t AddressBookItemCount(const ConversionState& state, const stParentChildRelationShip& node);

} // namespace velquin
