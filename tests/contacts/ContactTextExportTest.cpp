// The MBX clients' comma-separated contact export: records and groups as read, values kept as written,
// and the card of each contact.
#include "contacts/ContactTextExport.h"
#include "tests/support/AddressBookText.h"

#include <gtest/gtest.h>

#include <map>

using namespace velquin;
using namespace velquin::test;

namespace
{

std::string Quoted(const std::string& value)
{
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string out = "\"";
    for (char c : value)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// One contact's 60 columns (1-based) as the export writes them, flag triple included.
std::string ContactRow(const std::map<int, std::string>& columns)
{
    std::string out;
    for (int i = 1; i <= 60; ++i)
        out += Quoted(columns.count(i) ? columns.at(i) : std::string()) + ",";
    return out + "0,0,1,";
}

// A group's record: its name and its members' rows, the members quoted once more inside it.
std::string GroupRow(const std::string& name, const std::vector<std::string>& members)
{
    std::string inner;
    for (const std::string& m : members)
        inner += m;
    return "," + Quoted(name) + "," + Quoted(inner) + ",1,0,1,";
}

std::string Titles(const AddressBookContents& book)
{
    std::string out;
    for (const ContactCard& card : book.arrCards)
        out += (out.empty() ? "" : "|") + card.Title();
    return out;
}

} // namespace

// Values arrive as written, at every nesting level: commas, quotes, double blanks and line breaks inside
// quoted fields; a member's own quoted comma inside its group's quoted members.
TEST(ContactTextExport, KeepsValuesVerbatimAtEveryLevel)
{
    const std::string text =
        ContactRow({{2, "Smith, John"}, {4, "first line\r\nsecond, \"quoted\" line"}, {9, "j@x"}}) + "\r\n" +
        ContactRow({{2, "two  blanks"}, {16, "A \"B\" C"}}) + "\r\n" +
        GroupRow("Friends", {ContactRow({{2, "Doe, Jane"}, {9, "jane@x"}}),
                             ContactRow({{6, "Max"}, {4, "said \"hi, there\""}})}) +
        "\r\n" + GroupRow("Empty", {}) + "\r\n";
    const ContactTextExport read = ReadContactTextExport(text);
    EXPECT_EQ(read.arrGroups, (std::vector<std::string>{"Friends", "Empty"}));
    EXPECT_TRUE(read.arrIssues.empty());

    const AddressBookContents plain = ExportGroupContents(read, "");
    ASSERT_EQ(plain.arrCards.size(), 2u);
    EXPECT_EQ(CardFields(plain.arrCards[0]),
              "DisplayName=Smith, John\nEmail1=j@x\nNotes=first line\r\nsecond, \"quoted\" line\n");
    EXPECT_EQ(CardFields(plain.arrCards[1]), "DisplayName=two  blanks\nCompany=A \"B\" C\n");

    const AddressBookContents friends = ExportGroupContents(read, "Friends");
    EXPECT_EQ(Titles(friends), "Doe, Jane|Max");
    EXPECT_EQ(friends.arrCards[1].Get(CardField::Notes), "said \"hi, there\"");
    EXPECT_TRUE(ExportGroupContents(read, "Empty").arrCards.empty());
}

// A line that is not UTF-8 is Windows-1252, on its own: the UTF-8 lines around it stay as they are, and
// the repair is reported where it lies in the file.
TEST(ContactTextExport, ReadsLinesThatAreNoUtf8AsWindows1252)
{
    const std::string text = ContactRow({{6, "Ren\xC3\xA9"}}) + "\n" +
                             ContactRow({{6, "J\xFCrgen"}, {8, "M\x9Aller"}}) + "\n" +
                             ContactRow({{6, "\xE2\x82\xAC"}}) + "\n";
    const ContactTextExport read = ReadContactTextExport(text);
    const AddressBookContents book = ExportGroupContents(read, "");
    EXPECT_EQ(Titles(book), "Ren\xC3\xA9|J\xC3\xBCrgen M\xC5\xA1ller|\xE2\x82\xAC");
    EXPECT_EQ(IssueCodes(book), "NotUtf8Line");
    // Offsets name the file's bytes, not the longer decoded text.
    ASSERT_EQ(read.arrRecords.size(), 3u);
    EXPECT_EQ(read.arrRecords[2].nOffset, text.rfind('\n', text.size() - 2) + 1);
}

// Which records become contacts: one giving any of display, first or last name, company or e-mail
// address (a row without a first name included); one giving none of them is reported, not written; one
// repeating an earlier record field for field is read once; a record without its flag triple keeps its
// last field.
TEST(ContactTextExport, KeepsEveryRecordThatNamesSomeone)
{
    const struct
    {
        const char* name;
        std::string text;
        const char* titles;
        const char* issues;
    } cases[] = {
        {"display name only", ContactRow({{2, "Ann"}}), "Ann", ""},
        {"last name only", ContactRow({{8, "Lee"}}), "Lee", ""},
        {"company only", ContactRow({{16, "ACME"}}), "ACME", ""},
        {"home e-mail only", ContactRow({{10, "h@x"}}), "h@x", ""},
        {"phone only", ContactRow({{17, "555"}}), "", "ContactWithoutName"},
        {"empty row", ContactRow({}), "", ""},
        {"repeated", ContactRow({{2, "Ann"}}) + "\n" + ContactRow({{2, "Ann"}}), "Ann", ""},
        {"same name, other address",
         ContactRow({{2, "Ann"}, {3, "a@x"}}) + "\n" + ContactRow({{2, "Ann"}, {3, "b@x"}}), "Ann|Ann", ""},
        {"no flag triple", "Nick,Ann Lee,a@x", "Ann Lee", ""},
        // The quote is read as text: the line after it is a record of its own, not part of this one.
        {"quote not closed", "Nick,\"Ann\nLee,0,0,1,", "\"Ann", "StrayQuote,ContactWithoutName"},
    };
    for (const auto& c : cases)
    {
        const AddressBookContents book = ExportGroupContents(ReadContactTextExport(c.text), "");
        EXPECT_EQ(Titles(book), c.titles) << c.name;
        EXPECT_EQ(IssueCodes(book), c.issues) << c.name;
    }
    EXPECT_EQ(ExportGroupContents(ReadContactTextExport("Nick,Ann Lee,a@x"), "")
                  .arrCards.at(0)
                  .Get(CardField::Email3),
              "a@x");
}

// Every column reaches its own field: both street lines, the home mobile and messaging address beside
// the business ones, the custom fields with their contents (descriptions and the fifth field in the
// notes' further details), and the web pages beside the notes instead of over them.
TEST(ContactTextExport, MapsEveryColumnOntoTheCard)
{
    std::map<int, std::string> columns;
    const std::pair<int, const char*> values[] = {
        {1, "nick"}, {2, "Display"}, {3, "e@x"},  {4, "notes"}, {5, "skip"},  {6, "First"}, {7, "Mid"},
        {8, "Last"}, {9, "b@x"},     {10, "h@x"}, {11, "bweb"}, {12, "hweb"}, {15, "Boss"}, {16, "ACME"},
        {17, "bt"},  {18, "bf"},     {19, "bm"},  {20, "ht"},   {23, "c1"},   {24, "d1"},   {25, "c2"},
        {27, "c3"},  {29, "c4"},     {31, "c5"},  {32, "d5"},   {38, "bs"},   {39, "bs1"},  {40, "bc"},
        {41, "bst"}, {42, "bco"},    {43, "bz"},  {44, "hs"},   {46, "hc"},   {47, "hst"},  {48, "hco"},
        {49, "hz"},  {51, "hm"},     {52, "pg"},  {53, "Dr"},   {54, "Jr"},   {55, "Dept"}, {57, "Sp"},
        {59, "bim"}, {60, "him"},
    };
    for (const auto& [column, value] : values)
        columns[column] = value;
    const AddressBookContents book = ExportGroupContents(ReadContactTextExport(ContactRow(columns)), "");
    ASSERT_EQ(book.arrCards.size(), 1u);
    EXPECT_EQ(CardFields(book.arrCards[0]),
              "DisplayName=Display\n"
              "FirstName=First\n"
              "LastName=Last\n"
              "MiddleName=Mid\n"
              "Prefix=Dr\n"
              "Suffix=Jr\n"
              "NickName=nick\n"
              "Spouse=Sp\n"
              "Company=ACME\n"
              "Department=Dept\n"
              "JobTitle=Boss\n"
              "Email1=b@x\n"
              "Email2=h@x\n"
              "Email3=e@x\n"
              "WorkPhone=bt\n"
              "HomePhone=ht\n"
              "MobilePhone=bm\n"
              "Pager=pg\n"
              "WorkFax=bf\n"
              "WorkStreet=bs\r\nbs1\n"
              "WorkCity=bc\n"
              "WorkState=bst\n"
              "WorkPostalCode=bz\n"
              "WorkCountry=bco\n"
              "HomeStreet=hs\n"
              "HomeCity=hc\n"
              "HomeState=hst\n"
              "HomePostalCode=hz\n"
              "HomeCountry=hco\n"
              "WorkWebPage=bweb\n"
              "HomeWebPage=hweb\n"
              "Notes=notes\n"
              "Custom1=c1\n"
              "Custom2=c2\n"
              "Custom3=c3\n"
              "Custom4=c4\n"
              "IMAddress=bim\n"
              "MoreDetails=Home Mobile: hm\nHome IM: him\nField Description1: d1\nd5: c5\n");
}
