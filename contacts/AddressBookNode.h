// The book of an address-book node, read by the reader its file type needs: as every source of a client
// that keeps books shows it in the contacts view, hands it to a save and counts it, so that the save writes
// what it is given.
#pragma once

#include "contacts/ContactCard.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"
#include "state/MailClientTable.h"
#include "state/ReaderHandles.h"
#include "state/SourceSelection.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace velquin
{

// Which reader an address-book node needs: the file's type decides (".sqlite", ".mab" or ".adr"); only
// a file of none of them falls back on the chosen client (ChosenContactsReader).
ContactsReader ContactsReaderFor(const SourceSelection& selection, const std::string& path);

// The cards of the node's book (ContactsReaderFor picks the reader), and the lists of the books that keep
// them for a save (a Mork or SQLite book, an LDIF export; a text or hotlist book's node stands for one of
// its groups, whose cards alone are saved). A node that only holds other books reads nothing.
AddressBookContents ReadAddressBookNode(const SourceSelection& selection,
                                        const stParentChildRelationShip& node);

// The view load of the node: its book's cards and lists replace what the contacts view showed (a node
// that only holds other books empties it); why the book could not be read, and each issue its reading
// met, go to frame's log as warnings naming the book.
void LoadAddressBookNode(IFrameServices& frame, const BrowseSections& browse,
                         const stParentChildRelationShip& node);

// The node's book read for a save and handed to sink as every client's book is: what its reading met
// (named with the book), then every card as a contact and every list it keeps as a distribution list.
// Repairs of the reading that name no card go to frame's log; a stop request ends the book.
void ReadAddressBookItems(IFrameServices& frame, const std::atomic<bool>& stop,
                          const SourceSelection& selection, const stParentChildRelationShip& node,
                          NodeItemSink& sink);
// The items ReadAddressBookItems hands on for the node: each card and list, and the failures it names.
int64_t AddressBookItemCount(const SourceSelection& selection, const stParentChildRelationShip& node);

// What a source whose nodes besides its mail are address books answers a save (the MBX clients, Opera and
// Mozilla Mail): it saves the book nodes, whose items ReadAddressBookItems hands on and AddressBookItemCount
// counts, and no other node's items.
class AddressBookSource : public IMailSource
{
public:
    AddressBookSource(IFrameServices& frame, const std::atomic<bool>& stop, const SourceSelection& selection)
        : m_bookFrame(frame), m_bookStop(stop), m_bookSelection(selection)
    {
    }

    bool SavesNodeKind(int kind) const override;
    void ReadNodeItems(const stParentChildRelationShip& node, NodeItemSink& sink) override;
    int64_t CountNodeItems(const stParentChildRelationShip& node) override;

private:
    IFrameServices& m_bookFrame;
    const std::atomic<bool>& m_bookStop;
    const SourceSelection& m_bookSelection;
};

} // namespace velquin
