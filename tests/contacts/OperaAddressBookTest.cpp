// Opera Mail's hotlist address book: its folders and contacts as read, and the card of each contact.
#include "contacts/OperaAddressBook.h"
#include "tests/support/AddressBookText.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::test;

namespace
{

// A book as Opera writes it: indented attribute lines, a blank line after each entry, "-" closing a
// folder. It holds what tripped earlier readers: keys inside other keys (SHORT NAME, PICTUREURL), a
// description that speaks of a NAME, two addresses in one MAIL line, a folder whose name holds "-", a
// byte that is no UTF-8, and folders nested two deep.
const char kBook[] = "Opera Hotlist version 2.0\n"
                     "Options: encoding = utf8, version=3\n"
                     "\n"
                     "#CONTACT\n"
                     "\tID=11\n"
                     "\tNAME=Ann Lee\n"
                     "\tURL=http://ann.example\n"
                     "\tDESCRIPTION=NAME=not a name\x02\x02second line\n"
                     "\tSHORT NAME=annie\n"
                     "\tMAIL=ann@example.com\x02\x02"
                     "ab@example.org\n"
                     "\tPHONE=+1 555 0100\n"
                     "\tFAX=+1 555 0101\n"
                     "\tPOSTALADDRESS=1 Main St\x02\x02Springfield\n"
                     "\tPICTUREURL=http://ann.example/me.png\n"
                     "\tICON=Contact0\n"
                     "\n"
                     "#FOLDER\n"
                     "\tID=12\n"
                     "\tNAME=Work-Private\n"
                     "\tDESCRIPTION=the - folder\n"
                     "\n"
                     "#CONTACT\n"
                     "\tNAME=Bob M\xFCller\n"
                     "\tMAIL=bob@example.com\n"
                     "\n"
                     "#FOLDER\n"
                     "\tNAME=Team\n"
                     "\n"
                     "#CONTACT\n"
                     "\tNAME=Cy\n"
                     "\tMAIL=cy@example.com\n"
                     "\n"
                     "-\n"
                     "\n"
                     "-\n"
                     "\n"
                     "#FOLDER\n"
                     "\tNAME=Team\n"
                     "\n"
                     "#CONTACT\n"
                     "\tNAME=Di\n"
                     "\n"
                     "-\n";

std::string Names(const std::vector<ContactCard>& cards)
{
    std::string out;
    for (const ContactCard& card : cards)
        out += (out.empty() ? "" : ",") + card.Title();
    return out;
}

} // namespace

// The book's shape: top-level contacts, folders in order with their own contacts, nesting kept, each
// folder reachable by its position; "Work-Private" is a folder name, not a closing line.
TEST(OperaAddressBook, ReadsFoldersAndContactsWhereTheyStand)
{
    const OperaAddressBook book = ReadOperaAddressBook(kBook);
    ASSERT_EQ(book.m_vecOperaContacts.size(), 1u);
    ASSERT_EQ(book.m_vecOperaFolders.size(), 2u);
    EXPECT_EQ(book.m_vecOperaFolders[0].m_wsName, "Work-Private");
    EXPECT_EQ(book.m_vecOperaFolders[0].m_wsDescription, "the - folder");
    ASSERT_EQ(book.m_vecOperaFolders[0].m_vecFolders.size(), 1u);

    const std::vector<OperaFolderPosition> folders = CollectOperaFolderPaths(book);
    std::string listed;
    for (const OperaFolderPosition& f : folders)
        listed += f.strPosition + ":" + f.strName + "<" + f.strParent + " ";
    EXPECT_EQ(listed, "0:Work-Private< 0/0:Team<0 1:Team< ");

    const struct
    {
        const char* position;
        const char* names;
    } cases[] = {
        {"", "Ann Lee"}, {"0", "Bob M\xEF\xBF\xBDller"}, // the Latin-1 byte is no UTF-8: U+FFFD
        {"0/0", "Cy"},   {"1", "Di"},
        {"2", ""},       {"0/1", ""},
        {"x", ""},       {"0/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(OperaContactCards(book, c.position)), c.names) << c.position;
}

// Keys are the text before the first "=", exactly: SHORT NAME and PICTUREURL touch neither name nor web
// page, a description that speaks of NAME stays a description, both addresses arrive whole, and the
// line separator inside a value is a line break.
TEST(OperaAddressBook, MapsEachKeyOntoItsOwnField)
{
    const OperaAddressBook book = ReadOperaAddressBook(kBook);
    EXPECT_EQ(CardFields(OperaContactCard(book.m_vecOperaContacts.at(0))),
              "DisplayName=Ann Lee\n"
              "Email1=ann@example.com\n"
              "Email2=ab@example.org\n"
              "OtherPhone=+1 555 0100\n"
              "Fax=+1 555 0101\n"
              "OtherStreet=1 Main St\r\nSpringfield\n"
              "WebPage=http://ann.example\n"
              "Notes=NAME=not a name\r\nsecond line\n");
    EXPECT_EQ(book.m_vecOperaContacts[0].m_wsPictureUrl, "http://ann.example/me.png");
}

// Lines that end entries: a contact is ended by a blank line or by the next structure line, never lost
// to a missing blank line or a missing end; a lone "-" closes the folder, one inside a value does not;
// CR LF reads as LF; more than three addresses keep the rest in the card's further details.
TEST(OperaAddressBook, EndsEntriesOnlyAtStructureLines)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* top;    // names outside folders
        const char* folder; // names in the first folder
    } cases[] = {
        {"no blank between", "#CONTACT\nNAME=A\n#CONTACT\nNAME=B\n", "A,B", ""},
        {"contact at end", "#FOLDER\nNAME=F\n\n#CONTACT\nNAME=A", "", "A"},
        {"no blank before close", "#FOLDER\nNAME=F\n#CONTACT\nNAME=A\n-\n#CONTACT\nNAME=B\n", "B", "A"},
        {"dash in value", "#FOLDER\nNAME=F\n\n#CONTACT\nNAME=A-B\nPHONE=1-2\n\n -\n#CONTACT\nNAME=C\n", "C",
         "A-B"},
        {"crlf", "#FOLDER\r\n\tNAME=F\r\n\r\n#CONTACT\r\n\tNAME=A\r\n\r\n-\r\n", "", "A"},
        {"stray close", "-\n-\n#CONTACT\nNAME=A\n\n", "A", ""},
        {"bookkeeping only", "#CONTACT\nID=1\nCREATED=2\n\n#CONTACT\nNAME=A\n\n", "A", ""},
        {"not a hotlist", "\x01\x02\xFF=\n=\n#CONTACTS\n", "", ""},
    };
    for (const auto& c : cases)
    {
        const OperaAddressBook book = ReadOperaAddressBook(c.text);
        EXPECT_EQ(Names(OperaContactCards(book, "")), c.top) << c.name;
        EXPECT_EQ(Names(OperaContactCards(book, "0")), c.folder) << c.name;
    }
    const OperaAddressBook many = ReadOperaAddressBook("#CONTACT\nMAIL=a@x\x02\x02 b@x\x02\x02\x02\x02"
                                                       "c@x\x02\x02"
                                                       "d@x\n");
    EXPECT_EQ(CardFields(OperaContactCard(many.m_vecOperaContacts.at(0))),
              "Email1=a@x\nEmail2=b@x\nEmail3=c@x\nMoreDetails=E-mail: d@x\n");
}

// Folders nested past the depth limit read into the deepest kept folder: nothing is lost, and the
// closing lines still pair with their openings.
TEST(OperaAddressBook, FlattensFoldersPastTheDepthLimit)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "#FOLDER\nNAME=F" + std::to_string(i) + "\n\n";
    text += "#CONTACT\nNAME=Deep\n\n";
    for (int i = 0; i < 200; ++i)
        text += "-\n";
    text += "#CONTACT\nNAME=Top\n\n";
    const OperaAddressBook book = ReadOperaAddressBook(text);
    const std::vector<OperaFolderPosition> folders = CollectOperaFolderPaths(book);
    ASSERT_EQ(folders.size(), 64u);
    EXPECT_EQ(Names(OperaContactCards(book, folders.back().strPosition)), "Deep");
    EXPECT_EQ(Names(OperaContactCards(book, "")), "Top");
}
