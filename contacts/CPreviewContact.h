// The contacts object shared by every contact source: the reader of SQLite address books with the
// cards and lists it read, the contact writer, which turns one contact save request into an Outlook
// contact item ("IPM.Contact"), and the distribution-list writer ("IPM.DistList"). A book's cards and
// lists reach the writers through the save's item sink (YieldBookItems hands them on).
#pragma once

#include "contacts/ContactCard.h"
#include "mapi/IMessageStore.h"
#include "records/FrameRecords.h"
#include "records/ItemSaveRequest.h"
#include "state/IMailSource.h"

#include <filesystem>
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
// A book read now and saved or shown later is held as its cards and lists: takes them out of the book
// into cards and lists (replacing what those held) and returns the rest, the issues met and, when the
// book could not be read at all, its error.
AddressBookContents StashBook(AddressBookContents book, std::vector<ContactCard>& cards,
                              std::vector<ContactList>& lists);

class CPreviewContact
{
public:
    // The cards and lists of the SQLite address book read last (the records SqliteContactRecord and
    // SqliteListRecord are these cards and lists).
    std::vector<ContactList> m_vecSqliteLists;
    std::vector<ContactCard> m_vecSqliteContacts;
    // The members of the one distribution list being saved.
    std::vector<DIST_List> m_arrDistLists;

    // Reads a SQLite address book into m_vecSqliteContacts and m_vecSqliteLists (replacing what they
    // held). Returns the issues met and, when the book could not be read at all, its error; the tables
    // are then empty.
    AddressBookContents ReadAddressBookDatabase(const std::filesystem::path& path);

    // The request parts of one card: its property set, and its subject (the card's title) and body (its
    // notes, then whatever the card holds that no contact field takes, one "label: value" line each).
    static void FillContactSave(const ContactCard& card, ContactSaveDetails& details,
                                SaveItemContext& context);

    // Writes the request as a contact into the folder: its message class, the read flag (the request's
    // m_nMessageFlags becomes 1), every non-empty field of the ContactSaveDetails (a prefix or suffix of
    // exactly "0" is not a name part and is left out), the subject and body of the context, and what
    // Outlook derives from them. Counts the contact as saved in the outcome (with the repairs its reading
    // made, when there are any), or as failed with the reason when the folder refuses it; a request
    // without a context is refused the same way.
    void SaveContact(IMessageFolder& folder, ItemSaveRequest& request, SaveOutcome& outcome,
                     const std::vector<ItemRepair>& repairs = {}) const;

    // The item SaveContact writes, without saving it.
    static MapiMessage BuildContact(ItemSaveRequest& request);

    // Writes one "IPM.DistList" item into the folder: the list name and body of the request's context
    // and one one-off member per entry of m_arrDistLists (a member without an address is kept with an
    // empty one). Counted as saved (with the repairs its reading made, when there are any), or as failed
    // with the reason, in the outcome.
    void SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request, SaveOutcome& outcome,
                              const std::vector<ItemRepair>& repairs = {}) const;
    // The same for a list of these members, which m_arrDistLists keeps.
    void SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request,
                              const std::vector<DIST_List>& members, SaveOutcome& outcome,
                              const std::vector<ItemRepair>& repairs = {});
};

} // namespace velquin
