// The book of an address-book node.
#include "contacts/AddressBookNode.h"

#include "contacts/AddressBookDatabase.h"
#include "contacts/BookItems.h"
#include "contacts/ContactRows.h"
#include "contacts/ContactTextExport.h"
#include "contacts/MorkAddressBook.h"
#include "contacts/MozillaAddressBook.h"
#include "contacts/OperaAddressBook.h"
#include "platform/AsciiText.h"

namespace velquin
{

namespace
{

// True when text ends with tail, compared without ASCII case, so "Abook.SQLITE" matches ".sqlite".
// The size check runs first, which keeps substr from being given a start before the beginning of
// text when tail is the longer one.
bool EndsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && EqualsAsciiNoCase(text.substr(text.size() - tail.size()), tail);
}

} // namespace

// The file's ending decides before the selection is consulted, tested in the order shown. For
// example, "abook.sqlite" gets SqliteDatabase whichever client was chosen. A path with none of the
// three endings, including an empty path, gets ChosenContactsReader(selection).
ContactsReader ContactsReaderFor(const SourceSelection& selection, const std::string& path)
{
    if (EndsWithNoCase(path, ".sqlite"))
        return ContactsReader::SqliteDatabase;
    if (EndsWithNoCase(path, ".mab"))
        return ContactsReader::Mork;
    if (EndsWithNoCase(path, ".adr"))
        return ContactsReader::OperaHotlist;
    return ChosenContactsReader(selection);
}

AddressBookContents ReadAddressBookNode(const SourceSelection& selection,
                                        const stParentChildRelationShip& node)
{
    // Only a node that has nEmpty set and also has no path counts as a holder of other books. A
    // node with nEmpty set but with a path is still read.
    if (node.nEmpty != 0 && node.strPath.empty())
        return {};
    // Each reader is given the node's path, and the text and hotlist readers also get
    // node.strText.
    switch (ContactsReaderFor(selection, node.strPath))
    {
    case ContactsReader::SqliteDatabase:
        return ReadAddressBookDatabaseFile(node.strPath);
    case ContactsReader::Mork:
        return ReadMorkAddressBookFile(node.strPath);
    case ContactsReader::TextFile:
    {
        AddressBookContents book = ReadContactTextFile(node.strPath, node.strText);
        // A text book's lists are dropped here, so only its cards reach the view, the save and the
        // count.
        book.arrLists.clear();
        return book;
    }
    case ContactsReader::OperaHotlist:
    {
        AddressBookContents book = ReadOperaAddressBookFile(node.strPath, node.strText);
        // The hotlist's lists are dropped as well, which leaves the same cards-only book as the
        // text reader gives.
        book.arrLists.clear();
        return book;
    }
    case ContactsReader::MozillaExport:
        return ReadMozillaAddressBookFile(node.strPath);
    }
    // Reached only by a ContactsReader value that no case above handles, and gives an empty book.
    return {};
}

void LoadAddressBookNode(IFrameServices& frame, const BrowseSections& browse,
                         const stParentChildRelationShip& node)
{
    // The view shows this book alone: the cards of an earlier load are replaced, not added to.
    browse.views.m_arrContacts.clear();
    // A node that only holds other books (several books of one folder) has no cards of its own.
    if (node.nEmpty != 0 && node.strPath.empty())
        return;
    // The phase is set and shown before the read, and UpdateProgress is called again once the rows
    // are built.
    browse.job.m_nProgressPhase = 2;
    frame.UpdateProgress();
    const AddressBookContents book = ReadAddressBookNode(browse.selection, node);
    // Rows are built even when strError is set, so a book that failed still replaces the view with
    // whatever cards and lists it holds.
    browse.views.m_arrContacts = BuildContactRows(book.arrCards, book.arrLists);
    if (!book.strError.empty())
        frame.AddLogWarning("Address book " + node.strPath + " not read: " + book.strError);
    for (const ContactReadIssue& issue : book.arrIssues)
        frame.AddLogWarning("Address book " + node.strPath + ": " + issue.Text());
    frame.UpdateProgress();
}

// The progress callback is empty, the stop test reads the atomic at each item, and lists are
// always requested (true). Log text is prefixed with the book's path, while failures name it by
// both name and path.
void ReadAddressBookItems(IFrameServices& frame, const std::atomic<bool>& stop,
                          const SourceSelection& selection, const stParentChildRelationShip& node,
                          NodeItemSink& sink)
{
    // Every book's cards, and its lists when it keeps them, are handed on the same way whatever read them;
    // the save that writes them reports its progress.
    YieldBookItems(ReadAddressBookNode(selection, node),
                   "address book \"" + node.strName + "\" (" + node.strPath + ")", true, sink,
                   {[] {}, [&stop] { return bool(stop); },
                    [&](const std::string& text)
                    { frame.AddLogWarning("Address book " + node.strPath + ": " + text); }});
}

// The count reads the book again through the same reader, with lists included, so it matches what
// ReadAddressBookItems hands on for an unchanged file.
int64_t AddressBookItemCount(const SourceSelection& selection, const stParentChildRelationShip& node)
{
    return BookItemCount(ReadAddressBookNode(selection, node), true);
}

bool AddressBookSource::SavesNodeKind(int kind) const
{
    return kind == kFolderContacts;
}

void AddressBookSource::ReadNodeItems(const stParentChildRelationShip& node, NodeItemSink& sink)
{
    if (node.nKind == kFolderContacts)
        ReadAddressBookItems(m_bookFrame, m_bookStop, m_bookSelection, node, sink);
}

int64_t AddressBookSource::CountNodeItems(const stParentChildRelationShip& node)
{
    // For any kind other than kFolderContacts the answer is -1, just as ReadNodeItems hands
    // nothing on for such a node.
    return node.nKind == kFolderContacts ? AddressBookItemCount(m_bookSelection, node) : -1;
}

} // namespace velquin
