// Mozilla Mail's address-book exports: the LDIF export with its mailing lists and the tab-separated text
// export, good and malformed entries in one table each, read with LF and CRLF line ends and at every
// prefix; and the content test that tells a book from a mail file of the same name.
#include "contacts/MozillaAddressBook.h"
#include "contacts/LdifAddressBook.h"
#include "contacts/MozillaTextExport.h"
#include "tests/support/AddressBookText.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using namespace velquin;
using namespace velquin::test;

namespace
{

std::string WithCrlf(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// What a table row expects of a book: its cards and lists, then its issue codes.
std::string Summary(const AddressBookContents& book)
{
    return BookText(book) + "issues: " + IssueCodes(book);
}

// Reading every prefix of the text ends without fault and names no byte past the prefix.
template <typename Reader>
void ReadEveryPrefix(const std::string& text, Reader read)
{
    for (size_t n = 0; n <= text.size(); ++n)
    {
        const AddressBookContents book = read(std::string_view(text).substr(0, n));
        for (const ContactReadIssue& issue : book.arrIssues)
            ASSERT_LE(issue.nOffset, n) << issue.Text();
    }
}

// The LDIF export as Mozilla Mail writes it: non-ASCII and multi-line values in base64, a mailing list
// whose members name the cards by dn; a folded line and a comment as other writers leave them.
const std::string kMozillaLdif = "version: 1\n"
                                 "# exported address book\n"
                                 "#  continued comment\n"
                                 "\n"
                                 "dn: cn=Anna Berg,mail=anna@example.org\n"
                                 "objectclass: top\n"
                                 "objectclass: person\n"
                                 "objectclass: mozillaAbPersonAlpha\n"
                                 "givenName: Anna\n"
                                 "sn: Berg\n"
                                 "cn: Anna Berg\n"
                                 "mozillaNickname: ab\n"
                                 "mail: anna@example.org\n"
                                 "mozillaSecondEmail: anna@home.example\n"
                                 "telephoneNumber: +1 555 0100\n"
                                 "mozillaHomeStreet:: S8O2bmlnc3RyLiAx\n"
                                 "mozillaHomeStreet2: Hinterhaus\n"
                                 "mozillaHomeLocalityName: K\xC3\xB6ln\n"
                                 "title: Engineer\n"
                                 "birthyear: 1980\n"
                                 "birthmonth: 12\n"
                                 "birthday: 31\n"
                                 "description:: TGluZSBvbmUKTGluZSB0d28=\n"
                                 "modifytimestamp: 0Z\n"
                                 "\n"
                                 "dn: cn=Bo Chen,mail=bo@example.org\n"
                                 "objectclass: top\n"
                                 "cn: Bo Chen\n"
                                 "mail: bo@example.org\n"
                                 "o: Chen an\n"
                                 " d Co\n"
                                 "\n"
                                 "dn: cn=Friends\n"
                                 "objectclass: top\n"
                                 "objectclass: groupOfNames\n"
                                 "cn: Friends\n"
                                 "description: Our friends\n"
                                 "member: cn=Anna Berg,mail=anna@example.org\n"
                                 "member: CN=Bo Chen, MAIL=bo@example.org\n";

} // namespace

TEST(MozillaLdifBook, EntriesListsAndRepairs)
{
    const struct
    {
        const char* id;
        std::string ldif;
        std::string expected;
    } cases[] = {
        {"mozilla export", kMozillaLdif,
         "Anna Berg <anna@example.org>\nBo Chen <bo@example.org>\nlist Friends: Anna Berg, Bo "
         "Chen\nissues: "},
        // A member found by the address of its dn when its name changed; a list ahead of its cards.
        {"member by address",
         "dn: cn=L\nobjectclass: groupOfNames\ncn: L\nmember: cn=Old,mail=A@X\n\n"
         "dn: cn=Ann,mail=a@x\ncn: Ann\nmail: a@x\n",
         "Ann <a@x>\nlist L: Ann\nissues: "},
        {"member not found", "dn: cn=L\nobjectclass: groupOfNames\ncn: L\nmember: cn=Ghost\n",
         "list L:\nissues: ListMemberNotFound"},
        {"older names", "dn: cn=N\nxmozillanickname: nn\nhomeurl: http://h\ncn: N\nhomestreet: S\nfax: 9\n",
         "N <>\nissues: "},
        {"change record skipped",
         "dn: cn=X\nchangetype: modify\nreplace: mail\nmail: x@y\n-\n\ndn: cn=K\ncn: K\n",
         "K <>\nissues: ChangeRecordSkipped"},
        {"bad base64", "dn: cn=A\ncn:: QW5u!\n", "Ann <>\nissues: BadBase64"},
        {"not UTF-8", "dn: cn=M\ncn: M\xFCller\n", "M\xC3\xBCller <>\nissues: NotUtf8Value"},
        {"url never read", "dn: cn=P\ncn: P\njpegPhoto:< file:///etc/passwd\n",
         "P <>\nissues: UrlValueNotRead"},
        {"binary value", "dn: cn=B\ncn: B\njpegPhoto:: /9j/AAEC\n", "B <>\nissues: BinaryValueSkipped"},
        {"line without colon", "dn: cn=Q\ncn: Q\nthis line is broken\n", "Q <>\nissues: LineWithoutColon"},
        {"entry without values", "dn: cn=Only\nobjectclass: top\n", "issues: EntryWithoutValues"},
        {"no dn, no end of line", "cn: Loose\nmail: l@x", "Loose <l@x>\nissues: "},
        {"empty", "", "issues: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Summary(ReadLdifAddressBook(c.ldif)), c.expected);
        EXPECT_EQ(Summary(ReadLdifAddressBook(WithCrlf(c.ldif))), c.expected);
        ReadEveryPrefix(c.ldif, [](std::string_view text) { return ReadLdifAddressBook(text); });
    }
}

// Every attribute Mozilla writes lands in its contact field, values as they stand; a second value of a
// field and attributes without one are kept as lines of MoreDetails, the directory's bookkeeping is not.
TEST(MozillaLdifBook, CardFieldsAsTheClientMapsThem)
{
    const AddressBookContents book = ReadLdifAddressBook(kMozillaLdif);
    ASSERT_EQ(book.arrCards.size(), 2u);
    EXPECT_EQ(CardFields(book.arrCards[0]),
              "DisplayName=Anna Berg\nFirstName=Anna\nLastName=Berg\nNickName=ab\n"
              "JobTitle=Engineer\nEmail1=anna@example.org\nEmail2=anna@home.example\n"
              "WorkPhone=+1 555 0100\nHomeStreet=K\xC3\xB6nigstr. 1\r\nHinterhaus\n"
              "HomeCity=K\xC3\xB6ln\nBirthday=1980-12-31\nNotes=Line one\nLine two\n");
    EXPECT_EQ(CardFields(book.arrCards[1]),
              "DisplayName=Bo Chen\nCompany=Chen and Co\nEmail1=bo@example.org\n");
    EXPECT_EQ(book.arrLists[0].strDescription, "Our friends");

    const AddressBookContents more =
        ReadLdifAddressBook("dn: cn=T\ncn: T\nmail: one@x\nmail: two@x\nemployeeNumber: 7\n"
                            "mozillaUseHtmlMail: true\nobjectclass: inetOrgPerson\n");
    EXPECT_EQ(CardFields(more.arrCards.at(0)), "DisplayName=T\nEmail1=one@x\nMoreDetails=mail: two@x\n"
                                               "employeeNumber: 7\n");
}

namespace
{

// One record of Mozilla Mail's text export: the 36 columns (1-based) and the tab it writes after the last.
std::string SuiteRow(const std::map<int, std::string>& columns)
{
    std::string out;
    for (int i = 1; i <= 36; ++i)
        out += (columns.count(i) ? columns.at(i) : std::string()) + "\t";
    return out + "\n";
}

const char* const kThunderbirdHeader =
    "First Name\tLast Name\tDisplay Name\tNickname\tPrimary Email\tSecondary Email\tScreen Name\tWork Phone\t"
    "Home Phone\tFax Number\tPager Number\tMobile Number\tHome Address\tHome Address 2\tHome City\tHome "
    "State\t"
    "Home ZipCode\tHome Country\tWork Address\tWork Address 2\tWork City\tWork State\tWork ZipCode\t"
    "Work Country\tJob Title\tDepartment\tOrganization\tWeb Page 1\tWeb Page 2\tBirth Year\tBirth Month\t"
    "Birth Day\tCustom 1\tCustom 2\tCustom 3\tCustom 4\tNotes\n";

// A header in another language: every field holds text, so it is known for one without its words.
std::string ForeignHeader()
{
    std::string out;
    for (int i = 1; i <= 37; ++i)
        out += "Spalte" + std::to_string(i) + (i < 37 ? "\t" : "\n");
    return out;
}

// A Thunderbird record after its header: 37 columns, Screen Name seventh.
std::string LaterRow(const std::map<int, std::string>& columns)
{
    std::string out;
    for (int i = 1; i <= 37; ++i)
        out += (columns.count(i) ? columns.at(i) : std::string()) + (i < 37 ? "\t" : "\n");
    return out;
}

} // namespace

TEST(MozillaTextBook, LayoutsQuotingAndRepairs)
{
    const struct
    {
        const char* id;
        std::string text;
        std::string expected;
    } cases[] = {
        {"suite, no header",
         SuiteRow({{1, "Anna"}, {2, "Berg"}, {5, "anna@example.org"}}) + SuiteRow({{3, "Bo"}}),
         "Anna Berg <anna@example.org>\nBo <>\nissues: "},
        {"header by name", kThunderbirdHeader + LaterRow({{3, "Cy"}, {5, "cy@x"}, {7, "cyc"}}),
         "Cy <cy@x>\nissues: "},
        {"foreign header", ForeignHeader() + LaterRow({{3, "Di"}, {5, "di@x"}}), "Di <di@x>\nissues: "},
        {"quoted values", SuiteRow({{3, "\"Lee, \"\"Al\"\"\""}, {36, "\"a\ttab\nand a line\""}}),
         "Lee, \"Al\" <>\nissues: "},
        {"windows-1252 line", SuiteRow({{3, "J\xFCrgen"}}), "J\xC3\xBCrgen <>\nissues: NotUtf8Line"},
        {"empty line of tabs", SuiteRow({}) + SuiteRow({{3, "E"}}), "E <>\nissues: EmptyRecord"},
        {"short record", SuiteRow({{3, "F"}}) + "G\tH\tGee\n", "F <>\nGee <>\nissues: ShortRecord"},
        // A quote that never closes is text, so it cannot take the records after it.
        {"quote not closed", SuiteRow({{3, "H"}}) + "\"I\tJ",
         "H <>\n\"I J <>\nissues: StrayQuote,ShortRecord"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Summary(ReadMozillaTextExport(c.text)), c.expected);
        EXPECT_EQ(Summary(ReadMozillaTextExport(WithCrlf(c.text))), c.expected);
        ReadEveryPrefix(c.text, [](std::string_view text) { return ReadMozillaTextExport(text); });
    }
}

// Repairs of one kind are one issue with their count and first places, in the file's bytes, each saying
// what was done: a line read as Windows-1252, a quote read as text so that its record ends with its line.
TEST(MozillaTextBook, RepairsOfOneKindAreOneIssue)
{
    const std::string text = SuiteRow({{3, "J\xFCrgen"}}) + SuiteRow({{3, "M\xFCller"}}) +
                             SuiteRow({{3, "\"Ann"}}) + SuiteRow({{3, "\"Bo"}});
    const AddressBookContents book = ReadMozillaTextExport(text);
    EXPECT_EQ(book.arrCards.size(), 4u);
    std::vector<std::string> issues;
    for (const ContactReadIssue& issue : book.arrIssues)
        issues.push_back(issue.Text());
    EXPECT_EQ(issues,
              (std::vector<std::string>{
                  "NotUtf8Line 2 times, first at bytes 0, 43: read as Windows-1252",
                  "StrayQuote 2 times, first at bytes 88, 129: the field that opens with a quote here "
                  "does not close on its line; the quote was read as text and the record ends with "
                  "its line"}));
}

// A real Thunderbird export's header (Screen Name last there) with its rows, tabs for its commas.
TEST(MozillaTextBook, CorpusExportHeader)
{
    std::string text = ReadFileText(CorpusFolder() / "comm-central/import/basic_csv_addressbook.csv");
    if (text.empty())
        GTEST_SKIP() << "no corpus";
    for (char& c : text)
        c = c == ',' ? '\t' : c;
    EXPECT_EQ(DetectMozillaBook(text), MozillaBookFormat::TabText);
    EXPECT_EQ(Summary(ReadMozillaTextExport(text)),
              "John Doe <john@doe.invalid>\nJane Doe <jane@doe.invalid>\nissues: ");
}

// Each column to its field in both layouts; a column past the layout kept under its number.
TEST(MozillaTextBook, ColumnsToFields)
{
    const AddressBookContents suite = ReadMozillaTextExport(SuiteRow(
        {{1, "Anna"},  {2, "Berg"}, {3, "Anna Berg"}, {4, "ab"},        {5, "a@x"},   {6, "a2@x"},
         {7, "1"},     {8, "2"},    {9, "3"},         {10, "4"},        {11, "5"},    {12, "Home St"},
         {13, "Rear"}, {14, "HC"},  {15, "HS"},       {16, "HZ"},       {17, "HK"},   {18, "Work St"},
         {19, ""},     {20, "WC"},  {21, "WS"},       {22, "WZ"},       {23, "WK"},   {24, "Boss"},
         {25, "Dept"}, {26, "Org"}, {27, "http://w"}, {28, "http://h"}, {29, "1980"}, {30, "2"},
         {31, "29"},   {32, "c1"},  {33, "c2"},       {34, "c3"},       {35, "c4"},   {36, "note"}}));
    ASSERT_EQ(suite.arrCards.size(), 1u);
    EXPECT_EQ(
        CardFields(suite.arrCards[0]),
        "DisplayName=Anna Berg\nFirstName=Anna\nLastName=Berg\nNickName=ab\nCompany=Org\nDepartment=Dept\n"
        "JobTitle=Boss\nEmail1=a@x\nEmail2=a2@x\nWorkPhone=1\nHomePhone=2\nMobilePhone=5\nPager=4\nFax=3\n"
        "WorkStreet=Work St\nWorkCity=WC\nWorkState=WS\nWorkPostalCode=WZ\nWorkCountry=WK\n"
        "HomeStreet=Home St\r\nRear\nHomeCity=HC\nHomeState=HS\nHomePostalCode=HZ\nHomeCountry=HK\n"
        "WorkWebPage=http://w\nHomeWebPage=http://h\nBirthday=1980-02-29\nNotes=note\nCustom1=c1\n"
        "Custom2=c2\nCustom3=c3\nCustom4=c4\n");

    const AddressBookContents later =
        ReadMozillaTextExport(std::string(kThunderbirdHeader) + LaterRow({{3, "Cy"}, {7, "cyc"}}) + "\n");
    EXPECT_EQ(CardFields(later.arrCards.at(0)), "DisplayName=Cy\nIMAddress=cyc\n");
    const AddressBookContents past =
        ReadMozillaTextExport(SuiteRow({{3, "Ex"}}).substr(0, SuiteRow({{3, "Ex"}}).size() - 1) + "x\ty\n");
    EXPECT_EQ(CardFields(past.arrCards.at(0)), "DisplayName=Ex\nMoreDetails=Column 37: x\nColumn 38: y\n");
}

// A book is told by its content, whatever the file is called; mail and short tab texts are none.
TEST(MozillaAddressBook, ToldByContent)
{
    const struct
    {
        std::string head;
        MozillaBookFormat expected;
    } cases[] = {
        {"version: 1\ndn: cn=A\n", MozillaBookFormat::Ldif},
        {"\xEF\xBB\xBF\r\n# comment\n  more\ndn: cn=A\n", MozillaBookFormat::Ldif},
        {"DN:: Y249QQ==\n", MozillaBookFormat::Ldif},
        {SuiteRow({{1, "A"}}), MozillaBookFormat::TabText},
        {kThunderbirdHeader, MozillaBookFormat::TabText},
        {"Received: from x\nFrom: a@b\nSubject: dn: cn=A\n", MozillaBookFormat::None},
        {"First Name\tLast Name\tEmail\nAnna\tA\ta@b\n", MozillaBookFormat::None},
        {"", MozillaBookFormat::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectMozillaBook(c.head), c.expected) << c.head;
}

// A file is told by its first bytes, read on while its first line has not ended (a comment block or a
// long first record past the first read); a mail file of the same name is none, and so is a pipe.
TEST(MozillaAddressBook, FileToldByItsFirstBytes)
{
    TempDir dir;
    const std::string comments = "# " + std::string(5000, 'c') + "\n# more\n";
    const struct
    {
        const char* name;
        std::string bytes;
        MozillaBookFormat expected;
    } cases[] = {
        {"comments.ldif", comments + "dn: cn=A\ncn: A\n", MozillaBookFormat::Ldif},
        {"long.txt", SuiteRow({{1, "A"}, {36, std::string(6000, 'n')}}), MozillaBookFormat::TabText},
        {"mail.txt", "Received: from x\nFrom: a@b\n\n" + std::string(70000, 'b'), MozillaBookFormat::None},
    };
    for (const auto& c : cases)
    {
        WriteFileText(dir / c.name, c.bytes);
        EXPECT_EQ(DetectMozillaBookFile(dir / c.name), c.expected) << c.name;
    }
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(DetectMozillaBookFile(dir / "pipe.txt"), MozillaBookFormat::None);
    EXPECT_EQ(ReadMozillaAddressBookFile(dir / "comments.ldif").arrCards.size(), 1u);
    EXPECT_FALSE(ReadMozillaAddressBookFile(dir / "mail.txt").strError.empty());
}
