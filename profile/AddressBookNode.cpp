// The book of an address-book node.
#include "profile/AddressBookNode.h"

#include "contacts/AddressBookDatabase.h"
#include "contacts/BookItems.h"
#include "contacts/ContactTextExport.h"
#include "contacts/MorkAddressBook.h"
#include "contacts/MozillaAddressBook.h"
#include "contacts/OperaAddressBook.h"
#include "profile/CProfileReader.h"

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

void ReadAddressBookItems(const ConversionState& state, IFrameServices& frame,
                          const stParentChildRelationShip& node, NodeItemSink& sink)
{
    // Every book's cards, and its lists when it keeps them, are handed on the same way whatever read them;
    // the save that writes them reports its progress.
    YieldBookItems(ReadAddressBookNode(state, node),
                   "address book \"" + node.strName + "\" (" + node.strPath + ")", true, sink,
                   {[] {}, [&state] { return bool(state.m_job.m_bStopProcess); },
                    [&](const std::string& text)
                    { frame.AddLogWarning("Address book " + node.strPath + ": " + text); }});
}

int64_t AddressBookItemCount(const ConversionState& state, const stParentChildRelationShip& node)
{
    return BookItemCount(ReadAddressBookNode(state, node), true);
}

} // namespace velquin
