// The items of an address book as a save takes them: every card as a contact and every list as a
// distribution list handed to the save's item sink in book order, with what reading the book met, the
// count of items the save accounts for, and a book held as its cards and lists until it is saved or shown.
#pragma once

#include "contacts/ContactCard.h"
#include "records/ItemRepair.h"
#include "state/IMailSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velquin
{

// What handing on the items of one book asks of and tells its caller.
struct BookItemsRun
{
    std::function<void()> progress;                   // after each item
    std::function<bool()> stopped;                    // asked before each item; true ends the book
    std::function<void(const std::string&)> log = {}; // a repair of the reading that names no card
};

// Hands sink the items of one book read for a save (the book named by what), in book order: first what
// its reading met (a book that could not be read is a failure; an issue that lost content of the book
// fails the cards it stands for, nItems; an issue of one card or list is named with that card or list;
// every other issue is a repair of the reading and only goes to run.log), then every card as a contact
// and, withLists, every list as a distribution list. False when the run was stopped.
bool YieldBookItems(const AddressBookContents& book, const std::string& what, bool withLists,
                    NodeItemSink& sink, const BookItemsRun& run);
// Hands sink every card as a contact request, with the repairs cardRepairs holds for it by its position,
// and every list as a distribution-list request with its members' names and first addresses and the
// repairs listRepairs holds for it, in book order. False when the run was stopped.
bool YieldContactsAndLists(const std::vector<ContactCard>& cards, const std::vector<ContactList>& lists,
                           const std::map<size_t, std::vector<ItemRepair>>& cardRepairs,
                           const std::map<size_t, std::vector<ItemRepair>>& listRepairs, NodeItemSink& sink,
                           const BookItemsRun& run);
// The items a save of the book accounts for: each card (and each list, withLists), and the failures
// YieldBookItems names for what could not be read.
int64_t BookItemCount(const AddressBookContents& book, bool withLists);

} // namespace velquin
