// Which reader an address-book node of any client needs.
#include "contacts/AddressBookNode.h"

#include <gtest/gtest.h>

using namespace velquin;

// An address book is read by the reader its file type needs; only a file of neither type falls back on
// the client (Mork for Spicebird and the Mork clients, SQLite for Thunderbird, Mozilla Mail's exports,
// Opera's hotlist, else the text export).
TEST(AddressBookNode, ReaderByNodeFile)
{
    struct Case
    {
        const char* path;
        int client;
        ContactsReader expected;
        bool secondary = false; // the start dialog's Mork address-book flag
    };
    const Case cases[] = {
        {"/p/abook.sqlite", kClientSpicebird, ContactsReader::SqliteDatabase},
        {"/p/abook.mab", kClientThunderbird, ContactsReader::Mork},
        {"/p/ABOOK.MAB", kClientEvolution, ContactsReader::Mork},
        {"/p/book", -1, ContactsReader::Mork, true},
        {"/p/book", kClientThunderbird, ContactsReader::SqliteDatabase},
        {"/p/book", kClientEvolution, ContactsReader::TextFile},
        {"/p/book.txt", kClientMozillaMail, ContactsReader::MozillaExport},
        {"/p/book.ldif", kClientMozillaMail, ContactsReader::MozillaExport},
        {"/p/contacts", kClientOperaMail, ContactsReader::OperaHotlist},
    };
    for (const auto& c : cases)
    {
        SourceSelection selection;
        selection.m_nChosenClient = c.client;
        selection.m_bSecondaryClient = c.secondary;
        EXPECT_EQ(ContactsReaderFor(selection, c.path), c.expected) << c.path;
    }
}
