// Mork address books onto cards and lists: the books of the corpus with the facts of its manifest, and
// small books for what a reader that rewrote the file through text replacements got wrong.
#include "contacts/MorkAddressBook.h"
#include "tests/support/AddressBookText.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileText.h"

#include <gtest/gtest.h>

using namespace velquin;
using test::BookText;
using test::IssueCodes;

namespace
{

const std::string kHead =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> // (f=iso-8859-1)\n"
    "  (80=ns:addrbk:db:row:scope:card:all)(81=ns:addrbk:db:row:scope:list:all)\n"
    "  (82=ns:addrbk:db:row:scope:data:all)(83=DisplayName)(84=PrimaryEmail)\n"
    "  (85=FirstName)(86=LastName)(87=ListName)(88=Address1)(89=Address2)\n"
    "  (8A=RecordKey)(8B=ns:addrbk:db:table:kind:pab)(8C=ns:addrbk:db:table:kind:deleted)\n"
    "  (8D=Company)(8E=HomeAddress)(8F=HomeAddress2)(90=BirthYear)(91=BirthMonth)\n"
    "  (92=BirthDay)(93=_Skype)(94=_AimScreenName)(95=Notes)(96=FaxNumber)>\n";

std::string Pab(const std::string& rows)
{
    return "{1:^80 {(k^8B:c)(s=9)} " + rows + "}\n";
}

} // namespace

// The corpus books: cards, lists and members as the manifest gives them, list names as stored.
TEST(MorkAddressBook, CorpusBooksMatchTheManifest)
{
    struct Case
    {
        const char* file;
        std::string book;
    };
    const Case cases[] = {
        {"existing.mab", "First Last <first@last>\nlist List:\n"},
        {"duplicateUID.mab", "First Last <first@last.invalid>\nSecond Last <second@last.invalid>\n"},
        {"badlists.mab",
         "contact 1 <one@invalid>\ncontact 2 <two@invalid>\nlist test  list: contact 1, contact 2\n"
         "list test; list: contact 1, contact 2\nlist test,   list;: contact 1\nlist <>: contact 2\n"},
        {"empty.mab", ""},
    };
    const auto folder = test::CorpusFolder() / "comm-central" / "addrbook";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no shared corpus";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const AddressBookContents book = ReadMorkAddressBookFile(folder / c.file);
        EXPECT_EQ(book.strError, "");
        EXPECT_EQ(BookText(book), c.book);
        EXPECT_EQ(IssueCodes(book), "");
    }
    // The fields of the one card of existing.mab.
    const AddressBookContents existing = ReadMorkAddressBookFile(folder / "existing.mab");
    ASSERT_EQ(existing.arrCards.size(), 1u);
    EXPECT_EQ(test::CardFields(existing.arrCards[0]),
              "DisplayName=First Last\nFirstName=First\nLastName=Last\nEmail1=first@last\n");
    // A folder summary is no address book: it has no card or list rows, and reading it does no harm.
    const AddressBookContents summary =
        ReadMorkAddressBookFile(test::CorpusFolder() / "comm-central/msgdb/love.msf");
    EXPECT_EQ(BookText(summary), "");
}

// Small books. The first rows are regressions of the text-replacing reader: it deleted runs of spaces
// and " (" inside values, never read the first row of a book, could not read a literal with a blank in
// it, lost a dictionary that began before byte 139, ended a value at "\)", kept one of any cards with the
// same address (all cards without one included), kept one of the lists of a name, and wrote the lists in
// the order of a hash table.
TEST(MorkAddressBook, ReadsCardsAndListsAsTheBookHoldsThem)
{
    struct Case
    {
        const char* id;
        std::string body;
        std::string book;
        std::string issues;
    };
    const Case cases[] = {
        {"runs of spaces and \" (\" stay", "<(A0=Ann  Lee (work\\))>" + Pab("[1(^83^A0)]"),
         "Ann  Lee (work) <>\n", ""},
        {"the first row is a card", Pab("[1(^83=First)(^84=f@x)][2(^83=Second)]"), "First <f@x>\nSecond <>\n",
         ""},
        {"a literal with blanks", Pab("[1(^83=John Smith)]"), "John Smith <>\n", ""},
        {"an escaped parenthesis", Pab("[1(^83=Bob \\(home\\))(^84=b@x)]"), "Bob (home) <b@x>\n", ""},
        {"cards without an address", Pab("[1(^83=Same)][2(^83=Same)]"), "Same <>\nSame <>\n", ""},
        {"cards with one address", Pab("[1(^83=One)(^84=a@x)][2(^83=Two)(^84=a@x)]"),
         "One <a@x>\nTwo <a@x>\n", ""},
        {"lists of one name", Pab("[1(^83=A)][1:^81(^87=Team)(^88=1)][2:^81(^87=Team)]"),
         "A <>\nlist Team: A\nlist Team:\n", ""},
        {"lists in book order", Pab("[3:^81(^87=Zeta)][1:^81(^87=Alpha)][2:^81(^87=Mid)]"),
         "list Zeta:\nlist Alpha:\nlist Mid:\n", ""},
        {"members in Address order, by row id",
         Pab("[A(^83=Ten)][B(^83=Eleven)][1:^81(^87=L)(^89=a)(^88=b)]"),
         "Ten <>\nEleven <>\nlist L: Eleven, Ten\n", ""},
        {"a member by its record key", Pab("[7(^83=Seven)(^8A=2)][1:^81(^87=L)(^88=2)]"),
         "Seven <>\nlist L: Seven\n", ""},
        {"a member the book lacks", Pab("[1:^81(^87=L)(^88=9)]"), "list L:\n", "MemberNotFound"},
        {"escapes in literal cells too", Pab("[1(^83=Ren$C3$A9e)]"),
         "Ren\xC3\xA9"
         "e <>\n",
         ""},
        {"Latin-1 bytes",
         Pab("[1(^83=Ren\xE9"
             "e)]"),
         "Ren\xC3\xA9"
         "e <>\n",
         "NotUtf8"},
        {"deleted cards are not taken", Pab("[1(^83=Kept)]") + "{2:^80 {(k^8C:c)} [2(^83=Deleted)]}",
         "Kept <>\n", ""},
        {"a row of no table is not taken", Pab("[1(^83=Kept)]") + "[5:^80(^83=Loose)]", "Kept <>\n", ""},
        {"empty cards are not taken", Pab("[1(^83=)(^84=)][2(^83=B)]"), "B <>\n", ""},
        {"a later group changes a card", Pab("[1(^83=Old)]") + "@$${2{@[1:^80(^83=New)]@$$}2}@", "New <>\n",
         ""},
        {"a book cut inside a row", "{1:^80 {(k^8B:c)(s=9)} [1(^83=One)][2(^83=Tw", "One <>\nTw <>\n",
         "ValueNotClosed,RowNotClosed,TableNotClosed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const AddressBookContents book = ReadMorkAddressBook(kHead + c.body);
        EXPECT_EQ(BookText(book), c.book);
        EXPECT_EQ(IssueCodes(book), c.issues);
    }
}

// The columns that need more than a copy: the street and its second line, the birthday parts, the chat
// names, a fax.
TEST(MorkAddressBook, CombinesColumns)
{
    const AddressBookContents book = ReadMorkAddressBook(
        kHead + Pab("[1(^85=Ann)(^8E=1 Main St)(^8F=Apt 2)(^90=1980)(^91=12)(^92=31)(^94=ann42)(^93=ann.s)"
                    "(^96=555)(^95=line one\nline two)]"
                    "[2(^85=Bo)(^91=3)(^92=15)][3(^85=Cy)(^92=15)]"));
    ASSERT_EQ(book.arrCards.size(), 3u);
    EXPECT_EQ(test::CardFields(book.arrCards[0]), "FirstName=Ann\nFax=555\nHomeStreet=1 Main St\r\nApt "
                                                  "2\nBirthday=1980-12-31\nNotes=line one\nline two\n"
                                                  "IMAddress=ann42\nMoreDetails=Skype: ann.s\n");
    EXPECT_EQ(test::CardFields(book.arrCards[1]), "FirstName=Bo\nBirthday=--03-15\n");
    EXPECT_EQ(test::CardFields(book.arrCards[2]), "FirstName=Cy\nMoreDetails=Birthday: --15\n");
}

// A small book whose values come first: nothing is skipped by its position in the file.
TEST(MorkAddressBook, ReadsADictionaryAtTheStart)
{
    const AddressBookContents book = ReadMorkAddressBook(
        "<(90=Ann)(91=a@x)>< <(a=c)>(80=ns:addrbk:db:row:scope:card:all)(81=DisplayName)(82=PrimaryEmail)>"
        "{1:^80 [1(^81^90)(^82^91)]}");
    EXPECT_EQ(BookText(book), "Ann <a@x>\n");
    EXPECT_EQ(IssueCodes(book), "");
}

TEST(MorkAddressBook, FileErrorsAreNamed)
{
    const AddressBookContents missing = ReadMorkAddressBookFile("/nonexistent/abook.mab");
    EXPECT_EQ(missing.strError, "the book is missing");
    const AddressBookContents folder = ReadMorkAddressBookFile("/tmp");
    EXPECT_EQ(folder.strError, "the book is no regular file");
}
