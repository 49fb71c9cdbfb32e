// Google contacts from the vCard files and the contacts CSV of a Takeout export: where each property and
// column goes, the faults of a substring-matching reader that these must not have, the CSV records
// against Python's csv module, and the corpus files against python3-vobject and csv.
#include "contacts/CsvRecords.h"
#include "contacts/GoogleContactsCsv.h"
#include "contacts/GoogleVCardContact.h"
#include "tests/support/AddressBookText.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileText.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

// Appends "key=value" only when the value is non-empty, so each expected list names just the
// fields a case fills; an empty field and a field the reader never set look the same here.
void Add(std::vector<std::string>& out, const char* key, const std::string& value)
{
    if (!value.empty())
        out.push_back(std::string(key) + "=" + value);
}

// Skips an address whose Empty() reports true; otherwise writes its seven parts joined by "|" in
// the order formatted, street, PO box, city, state, postal code, country. A blank formatted part
// gives the leading "|", as in "business=|9 Elm Rd|||||".
void AddAddress(std::vector<std::string>& out, const char* kind, const GoogleAddress& a)
{
    if (!a.Empty())
        out.push_back(std::string(kind) + "=" + a.strFormatted + "|" + a.strStreet + "|" + a.strPoBox + "|" +
                      a.strCity + "|" + a.strState + "|" + a.strPostalCode + "|" + a.strCountry);
}

// The contact's fields that hold text, "key=value" in a fixed order, then its more details.
std::vector<std::string> Fields(const GoogleContact& c)
{
    // Entries follow this fixed order, not the order of the card or CSV columns, so every expected
    // vector in the tests lists its fields in this order; for example "anniversary" comes after
    // "spouse" and "manager", and every "more=" entry comes last.
    std::vector<std::string> out;
    Add(out, "fn", c.strFormattedName);
    Add(out, "given", c.strGivenName);
    Add(out, "family", c.strFamilyName);
    Add(out, "middle", c.strMiddleName);
    Add(out, "prefix", c.strNamePrefix);
    Add(out, "suffix", c.strNameSuffix);
    Add(out, "nickname", c.strNickname);
    Add(out, "phonetic given", c.strPhoneticGivenName);
    Add(out, "phonetic family", c.strPhoneticFamilyName);
    Add(out, "phonetic middle", c.strPhoneticMiddleName);
    Add(out, "company", c.strCompany);
    Add(out, "department", c.strDepartment);
    Add(out, "title", c.strJobTitle);
    Add(out, "birthday", c.strBirthday);
    Add(out, "notes", c.strNotes);
    Add(out, "categories", c.strCategories);
    Add(out, "photo", c.strPhoto);
    // One "photo" entry per held photo: the byte count when it carries bytes, else its link. Eight
    // base64 characters carry six bytes, which is why each inline photo case expects "photo=6
    // bytes".
    for (const ContactPhoto& photo : c.arrPhotos)
        Add(out, "photo",
            photo.strBytes.empty() ? photo.strLink : std::to_string(photo.strBytes.size()) + " bytes");
    Add(out, "email1", c.strEmail1);
    Add(out, "email2", c.strEmail2);
    Add(out, "email3", c.strEmail3);
    AddAddress(out, "home", c.homeAddress);
    AddAddress(out, "business", c.businessAddress);
    AddAddress(out, "other", c.otherAddress);
    Add(out, "home phone", c.strHomePhone);
    Add(out, "business phone", c.strBusinessPhone);
    Add(out, "mobile", c.strMobilePhone);
    Add(out, "main phone", c.strMainPhone);
    Add(out, "other phone", c.strOtherPhone);
    Add(out, "home fax", c.strHomeFax);
    Add(out, "business fax", c.strBusinessFax);
    Add(out, "pager", c.strPager);
    // The four custom fields, index 0 to 3, come out as "custom1" to "custom4"; the older CSV
    // layout's first custom field value therefore shows as "custom1=38".
    for (int i = 0; i < 4; ++i)
        Add(out, ("custom" + std::to_string(i + 1)).c_str(), c.strCustomField[i]);
    Add(out, "spouse", c.strSpouse);
    Add(out, "manager", c.strManager);
    Add(out, "referred by", c.strReferredBy);
    Add(out, "child", c.strChild);
    Add(out, "web", c.strWebPage);
    Add(out, "anniversary", c.strAnniversary);
    // Further details come out as written by the reader, each as "more=" plus its text, after all
    // named fields, in the reader's order.
    for (const std::string& more : c.arrMoreDetails)
        out.push_back("more=" + more);
    return out;
}

// Wraps the given property lines in a version 3.0 card with CR LF endings, so each case in the
// vCard test only lists the properties it checks.
std::vector<std::string> VCardFields(const std::string& lines)
{
    const auto contacts = ReadGoogleVCards("BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n");
    // Each case must read to exactly one contact; EXPECT_EQ does not leave the function, hence the
    // empty check below before indexing.
    EXPECT_EQ(contacts.size(), 1u);
    // On no contact an empty list is returned, so the case's comparison fails as well instead of
    // reading past the end of an empty vector.
    return contacts.empty() ? std::vector<std::string>() : Fields(contacts[0]);
}

} // namespace

// Each property by its name and its types or group label. The first rows are regressions of a reader
// that classified lines by the text they contain.
TEST(GoogleVCardContact, MapsPropertiesByNameTypeAndLabel)
{
    // id names the case in failures, lines holds the card's properties without BEGIN, VERSION or
    // END, and fields is the expected output of Fields in its fixed order.
    struct Case
    {
        const char* id;
        std::string lines;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a note holding TEL, URL and N: feeds no phone, web page or name",
         "N:Doe;Jane;;;\r\nNOTE:HOTEL by the URL\\, ATTN:N:Smith\r\n",
         {"given=Jane", "family=Doe", "notes=HOTEL by the URL, ATTN:N:Smith"}},
        {"family;given puts given into the given name", "N:Doe;John\r\n", {"given=John", "family=Doe"}},
        {"the name's five parts by position, FN apart",
         "FN:Dr. John Q. Doe Jr.\r\nN:Doe;John;Quincy;Dr.;Jr.\r\n",
         {"fn=Dr. John Q. Doe Jr.", "given=John", "family=Doe", "middle=Quincy", "prefix=Dr.", "suffix=Jr."}},
        {"ADR parts in the RFC's order, the extended address as the street's second line",
         "ADR;TYPE=HOME:PO 7;Flat 2;1 Main St;Springfield;IL;62701;USA\r\n",
         {"home=|1 Main St\r\nFlat 2|PO 7|Springfield|IL|62701|USA"}},
        {"ADR with three parts keeps its street as the street",
         "ADR;TYPE=WORK:;;9 Elm Rd\r\n",
         {"business=|9 Elm Rd|||||"}},
        {"a NOTE keeps every line, unescaped",
         "NOTE:first\\nsecond\\; third\\\\\r\n",
         {"notes=first\nsecond; third\\"}},
        {"X-ABDATE keeps the whole date; grouped labels are matched",
         "item1.X-ABDATE:2010-06-01\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n"
         "item2.X-ABRELATEDNAMES:Ann\r\nitem2.X-ABLabel:_$!<Spouse>!$_\r\n"
         "ITEM3.X-ABRELATEDNAMES:Bob\r\nitem3.X-ABLabel:Manager\r\n"
         "item4.X-ABRELATEDNAMES:Cy\r\nitem4.X-ABLabel:Friend\r\n",
         {"spouse=Ann", "manager=Bob", "anniversary=2010-06-01", "more=Relation (Friend): Cy"}},
        {"TITLE and ORG are read; the department is all after the first part",
         "ORG:Acme;Research;Lab 2\r\nTITLE:Engineer\r\n",
         {"company=Acme", "department=Research;Lab 2", "title=Engineer"}},
        {"e-mail by type: work first, home second, any other third, the rest in more details",
         "EMAIL;TYPE=INTERNET:o@x\r\nEMAIL;TYPE=INTERNET;TYPE=HOME:h@x\r\nEMAIL;TYPE=INTERNET,WORK:w@x\r\n"
         "EMAIL:four@x\r\n",
         {"email1=w@x", "email2=h@x", "email3=o@x", "more=E-mail: four@x"}},
        {"a taken e-mail field passes the address to the first free one",
         "EMAIL;TYPE=WORK:w1@x\r\nEMAIL;TYPE=WORK:w2@x\r\n",
         {"email1=w1@x", "email2=w2@x"}},
        {"phones by type; a fax of neither kind is the business fax; a taken field gives the other phone",
         "TEL;TYPE=CELL:+1 555 1\r\nTEL;TYPE=HOME;TYPE=VOICE:2\r\nTEL;TYPE=HOME:3\r\nTEL;TYPE=WORK,FAX:4\r\n"
         "TEL;TYPE=HOME,FAX:5\r\nTEL;TYPE=FAX:6\r\nTEL;TYPE=PAGER:7\r\nTEL;TYPE=MAIN:8\r\nTEL:tel:9\r\n"
         "item1.TEL:10\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n",
         {"home phone=2", "mobile=+1 555 1", "main phone=8", "other phone=3", "home fax=5", "business fax=4",
          "pager=7", "more=Phone (FAX): 6", "more=Phone: 9", "more=Phone (Mobile): 10"}},
        {"the first URL is the web page, any other in more details; BDAY as written",
         "URL:http://a.example\r\nURL;TYPE=WORK:http://b.example\r\nBDAY:1990-05-17\r\n",
         {"birthday=1990-05-17", "web=http://a.example", "more=Web page (WORK): http://b.example"}},
        {"a birthday without a year stays as written", "BDAY:--05-17\r\n", {"birthday=--05-17"}},
        {"categories, photo link, nickname and phonetic names; bookkeeping left out, the rest kept",
         "CATEGORIES:myContacts,Friends\r\nPHOTO;VALUE=URL:https://p.example/1.jpg\r\nNICKNAME:JJ\r\n"
         "X-PHONETIC-FIRST-NAME:Jon\r\nX-PHONETIC-LAST-NAME:Do\r\nUID:1\r\nPRODID:x\r\nX-SOCIAL:@jj\r\n",
         {"nickname=JJ", "phonetic given=Jon", "phonetic family=Do", "categories=myContacts, Friends",
          "photo=https://p.example/1.jpg", "more=X-SOCIAL: @jj"}},
        // The photo in the card itself (vCard 2.1 and 3.0 base64, 4.0 data: URI) is a picture, never text.
        {"photos held in the card are bytes",
         "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nPHOTO;JPEG;BASE64:iVBORw0K\r\n"
         "PHOTO:data:image/png;base64,R0lGODlh\r\n",
         {"photo=6 bytes", "photo=6 bytes", "photo=6 bytes"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Compares the whole field list, so a property that also lands in a second field, or in
        // more details, fails the case as surely as one that is lost.
        EXPECT_EQ(VCardFields(c.lines), c.fields);
    }
}

// A file reads card by card: a card without its END line still counts, a text of bytes that are no
// UTF-8 loses no later card, and a file without cards gives none.
TEST(GoogleVCardContact, ReadsEveryCardOfAFile)
{
    // Three cards with LF endings only: the first holds the lone byte 0xE9, which is no UTF-8 and
    // is expected back as the two bytes C3 A9; the second starts right after the first's END
    // without a blank line; the third has neither VERSION nor END.
    const std::string text = "BEGIN:VCARD\nVERSION:3.0\nFN:Caf\xE9\nEND:VCARD\n\n"
                             "BEGIN:VCARD\nVERSION:3.0\nFN:Second\nEND:VCARD\n"
                             "BEGIN:VCARD\nFN:Third\n";
    std::vector<VCardIssue> issues;
    const auto contacts = ReadGoogleVCards(text, &issues);
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].strFormattedName, "Caf\xC3\xA9");
    EXPECT_EQ(contacts[1].strFormattedName, "Second");
    EXPECT_EQ(contacts[2].strFormattedName, "Third");
    // Only that some issue was reported for the first card's bytes is checked, not its code or
    // offset.
    EXPECT_FALSE(issues.empty());
    // Text without any BEGIN:VCARD line gives an empty list, here with the issue list left out.
    EXPECT_TRUE(ReadGoogleVCards("no cards here\n").empty());
}

// The columns of Google's two CSV layouts, Thunderbird's, and the faults of a reader that matched column
// names by substring and kept state between records.
TEST(GoogleContactsCsv, MapsColumnsOfEveryLayout)
{
    // Each case gives the CSV text with its header line and the Fields output of every contact in
    // file order; an empty list means no contact at all.
    struct Case
    {
        const char* id;
        std::string text;
        std::vector<std::vector<std::string>> contacts;
    };
    const Case cases[] = {
        {"Google's older layout: typed groups, an address group, a relation and an event",
         "Name,Given Name,Family Name,Group Membership,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,"
         "Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,Address 1 - Type,Address 1 - Formatted,"
         "Address 1 - Street,Address 1 - City,Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,"
         "Address 1 - Country,Address 1 - Extended Address,Organization 1 - Name,Organization 1 - Title,"
         "Relation 1 - Type,Relation 1 - Value,Event 1 - Type,Event 1 - Value,Website 1 - Type,"
         "Website 1 - Value,Custom Field 1 - Type,Custom Field 1 - Value,Notes\n"
         "Jane Doe,Jane,Doe,* myContacts ::: Friends,* Home,j@home ::: j2@home,Mobile,555 1,Home Fax,555 2,"
         "Work,\"1 Main St, Springfield\",1 Main St,Springfield,,IL,62701,USA,Suite 4,Acme,Engineer,"
         "Spouse,Ann,Anniversary,2010-06-01,Profile,http://j.example,Shoe size,38,\"line one\nline two\"\n",
         {{"fn=Jane Doe", "given=Jane", "family=Doe", "company=Acme", "title=Engineer",
           "notes=line one\nline two", "categories=myContacts, Friends", "email1=j2@home", "email2=j@home",
           "business=1 Main St, Springfield|1 Main St\r\nSuite 4||Springfield|IL|62701|USA", "mobile=555 1",
           "home fax=555 2", "custom1=38", "spouse=Ann", "web=http://j.example", "anniversary=2010-06-01"}}},
        {"Google's newer layout",
         "First Name,Middle Name,Last Name,Organization Name,Organization Title,Organization Department,"
         "Birthday,Labels,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value\n"
         "John,Q,Public,Acme,CEO,Board,--05-17,* myContacts,Work,jq@acme,Work Fax,555 3\n",
         {{"given=John", "family=Public", "middle=Q", "company=Acme", "department=Board", "title=CEO",
           "birthday=--05-17", "categories=myContacts", "email1=jq@acme", "business fax=555 3"}}},
        {"Thunderbird's layout: fixed phone and address columns, the birthday in three",
         "First Name,Last Name,Display Name,Primary Email,Secondary Email,Work Phone,Mobile Number,"
         "Home Address,Home Address 2,Home City,Birth Year,Birth Month,Birth Day,Custom 2,Screen Name\n"
         "Ana,Lima,Ana Lima,a@x,b@x,555 4,555 5,Rua 1,Apto 2,Lisboa,1980,7,9,blue,ana99\n",
         {{"fn=Ana Lima", "given=Ana", "family=Lima", "birthday=1980-07-09", "email1=a@x", "email2=b@x",
           "home=|Rua 1\r\nApto 2||Lisboa|||", "business phone=555 4", "mobile=555 5", "custom2=blue",
           "more=Chat: ana99"}}},
        {"no column name is matched inside another: 'Phone' in a note column, state kept per record",
         "Name,Phone Notes,Phone 1 - Type,Phone 1 - Value\nA,call after six,Pager,1\nB,,,2\n",
         {{"fn=A", "pager=1", "more=Phone Notes: call after six"}, {"fn=B", "other phone=2"}}},
        {"a byte order mark, blank lines, a record short of fields and one with fields to spare",
         "\xEF\xBB\xBFName,Notes\n\nOne\n\nTwo,n,extra\n",
         {{"fn=One"}, {"fn=Two", "notes=n", "more=Field 3: extra"}}},
        {"quoted fields: commas, doubled quotes, CR LF inside; a quote inside an unquoted field",
         "Name,Notes\r\n\"Doe, Jane\",\"say \"\"hi\"\"\r\nbye\"\r\nO\"Neil,x\r\n",
         {{"fn=Doe, Jane", "notes=say \"hi\"\r\nbye"}, {"fn=O\"Neil", "notes=x"}}},
        {"a header alone gives no contact", "Name,Notes\n", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The whole text, header included, goes through one call; the result holds the contacts,
        // the columns and any issues.
        const GoogleCsvContents read = ReadGoogleContactsCsv(c.text);
        std::vector<std::vector<std::string>> got;
        for (const GoogleContact& contact : read.arrContacts)
            got.push_back(Fields(contact));
        EXPECT_EQ(got, c.contacts);
        // None of these texts needs a repair: a byte order mark, blank lines, a record short of
        // fields or with fields to spare, and a quote inside an unquoted field all read without
        // any issue.
        EXPECT_TRUE(read.arrIssues.empty());
    }
}

// Text that cannot be read as it stands is repaired and named: bytes that are no UTF-8 become U+FFFD; a
// stray quote is read as text, so that its field and record end with their line and the records after it
// are read as they stand, and the repair names the record and the contact it damaged.
TEST(GoogleContactsCsv, RepairsAreNamed)
{
    // Offsets are byte positions in the given text. A NotUtf8 issue points at the start of its
    // record, a StrayQuote at the quote itself: in "Name,Notes\nA,\"open", the header takes bytes
    // 0 to 10, A is byte 11 and the quote byte 13. Card is the index of the damaged contact in
    // arrContacts, -1 for none.
    const struct
    {
        const char* id;
        std::string text;
        std::vector<std::string> names; // the contacts' formatted names, in order
        std::vector<std::string> notes;
        std::vector<std::pair<std::string, uint64_t>> issues; // code, offset
        std::vector<int64_t> cards;                           // the contact each issue damaged
    } cases[] = {
        {"bad UTF-8", "Name,Notes\nCaf\xE9,x\n", {"Caf\xEF\xBF\xBD"}, {"x"}, {{"NotUtf8", 11}}, {-1}},
        {"a quote that never closes",
         "Name,Notes\nA,\"open\nB,end",
         {"A", "B"},
         {"\"open", "end"},
         {{"StrayQuote", 13}},
         {0}},
        {"a quote whose close is followed by text, lines later",
         "Name,Notes\nA,\"x\nB,y\nC,\"z\"\n",
         {"A", "B", "C"},
         {"\"x", "y", "z"},
         {{"StrayQuote", 13}},
         {0}},
        {"a quote that closes well but leaves the record short of fields",
         "Name,Notes,Mail\nA,\"x,a@x\nB,y,b\"\n",
         {"A", "B"},
         {"\"x", "y"},
         {{"StrayQuote", 18}},
         {0}},
        {"a field over two lines that leaves its record whole is no stray",
         "Name,Notes\nA,\"one\ntwo\"\nB,y\n",
         {"A", "B"},
         {"one\ntwo", "y"},
         {},
         {}},
        {"a damaged header is no contact's",
         "Name,Notes,\"X\nA,x,y\n",
         {"A"},
         {"x"},
         {{"StrayQuote", 11}},
         {-1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const GoogleCsvContents read = ReadGoogleContactsCsv(c.text);
        std::vector<std::string> names, notes;
        for (const GoogleContact& contact : read.arrContacts)
            names.push_back(contact.strFormattedName), notes.push_back(contact.strNotes);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(notes, c.notes);
        std::vector<std::pair<std::string, uint64_t>> issues;
        std::vector<int64_t> cards;
        for (const ContactReadIssue& issue : read.arrIssues)
        {
            issues.emplace_back(issue.strCode, issue.nOffset);
            cards.push_back(issue.nCard);
            // Every issue these cases expect must report bLoss as false.
            EXPECT_FALSE(issue.bLoss);
        }
        // Offsets are compared along with codes; in the header case the quote after "Name,Notes,"
        // is byte 11 and the issue names no contact, -1.
        EXPECT_EQ(issues, c.issues);
        EXPECT_EQ(cards, c.cards);
    }
}

// Repairs of one kind are one issue however many fields they took: its count, and the first five records
// that hold one (a record with two bad fields is one place), so a file of bad fields gives one log line. A
// stray quote in a contact's record stays that contact's repair, one for each, to be named with it.
TEST(GoogleContactsCsv, RepairsOfOneKindAreOneIssueWithACount)
{
    // Common tail of every StrayQuote text. Record numbers count the header as record 1, so the
    // first contact's record is record 2 and the second contact's is record 3.
    const std::string stray =
        " (the header counted): the field that opens with a quote here does not close on "
        "its line; the quote was read as text and the record ends with its line";
    const struct
    {
        const char* id;
        std::string text;
        // Each pair is the full issue text and the index of the contact it names, -1 when it names
        // none.
        std::vector<std::pair<std::string, int64_t>> issues; // the text and the contact of each
    } cases[] = {
        {"one", "N\n\xE9\n", {{"NotUtf8 at byte 2: bytes that are no UTF-8 replaced by U+FFFD", -1}}},
        {"two fields of one record",
         "N,M\n\xE9,\xE9\n",
         {{"NotUtf8 2 times, first at byte 4: bytes that are no UTF-8 replaced by U+FFFD", -1}}},
        {"seven records",
         "N\n\xE9\n\xE9\n\xE9\n\xE9\n\xE9\n\xE9\n\xE9\n",
         {{"NotUtf8 7 times, first at bytes 2, 4, 6, 8, 10: bytes that are no UTF-8 replaced by U+FFFD",
           -1}}},
        {"stray quotes of two contacts beside bad UTF-8 in both",
         "Name,Notes\nA,\"x\xE9\nB,\"y\xE9\n",
         {{"NotUtf8 2 times, first at bytes 11, 17: bytes that are no UTF-8 replaced by U+FFFD", -1},
          {"StrayQuote at byte 13: record 2" + stray, 0},
          {"StrayQuote at byte 19: record 3" + stray, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const GoogleCsvContents read = ReadGoogleContactsCsv(c.text);
        std::vector<std::pair<std::string, int64_t>> issues;
        for (const ContactReadIssue& issue : read.arrIssues)
            issues.emplace_back(issue.Text(), issue.nCard);
        EXPECT_EQ(issues, c.issues);
    }
}

namespace
{

std::string Escaped(const std::string& field)
{
    // Backslash is escaped before anything else, so that "\\t" from a real backslash and "t"
    // cannot be mistaken for an escaped tab; tab, CR and LF are escaped so a record stays on one
    // line with tab-separated fields.
    std::string out;
    for (char ch : field)
        out += ch == '\\'   ? "\\\\"
               : ch == '\t' ? "\\t"
               : ch == '\r' ? "\\r"
               : ch == '\n' ? "\\n"
                            : std::string(1, ch);
    return out;
}

// The records as csv_facts.py prints them.
std::string RecordLines(const CsvContents& csv)
{
    // Fields are joined by tabs, with no trailing tab, and each record ends in "\n"; this text
    // must equal what csv_facts.py prints for the comparison to pass.
    std::string out;
    for (const CsvRecord& record : csv.arrRecords)
    {
        for (size_t i = 0; i < record.arrFields.size(); ++i)
            out += (i ? "\t" : "") + Escaped(record.arrFields[i]);
        out += "\n";
    }
    return out;
}

bool HavePython(const char* module)
{
    // The module counts as present only when python3 imports it with exit status 0; the error
    // output is dropped so a missing module leaves no noise in the test log.
    return test::RunTool(std::string("/usr/bin/python3 -c 'import ") + module + "' 2>/dev/null").m_nExit == 0;
}

} // namespace

// The record reader against Python's csv module on the corpus file and on texts made for the cases that
// differ between careless readers.
TEST(GoogleContactsCsv, RecordsAgreeWithPythonCsv)
{
    // Without python3 and its csv module there is nothing to compare with, so the test is skipped,
    // not failed.
    if (!HavePython("csv"))
        GTEST_SKIP() << "no python3";
    test::TempDir dir;
    std::vector<fs::path> files = {test::CorpusFolder() / "comm-central/import/basic_csv_addressbook.csv"};
    // The corpus file is optional here: when it is missing only the made texts below are compared.
    if (!fs::exists(files[0]))
        files.clear();
    // Each text tests a case where readers differ: quoted commas and line breaks with trailing
    // empty fields; a byte order mark, doubled quotes, quotes inside unquoted fields, blank lines,
    // and text after a closing quote; lines ended by CR alone; and quoted fields that are empty or
    // hold a single quote.
    const std::string texts[] = {
        "a,b,c\r\n1,\"two, three\",\"multi\nline\"\r\n,,\n",
        "\xEF\xBB\xBFName,Notes\n\"say \"\"hi\"\"\",x\"y\n\n\nlast,\"ab\"cd\n",
        "Name\r\"cr only\"\rend",
        "x,\"\",\"\"\"\"\n",
    };
    for (size_t i = 0; i < std::size(texts); ++i)
    {
        // Each text is written to its own file, t0.csv to t3.csv, since the script reads from a
        // path.
        files.push_back(dir.Path() / ("t" + std::to_string(i) + ".csv"));
        test::WriteFileText(files.back(), texts[i]);
    }
    for (const fs::path& file : files)
    {
        SCOPED_TRACE(file.string());
        // The script comes from the source tree; both paths are shell-quoted because the command
        // line goes through the shell.
        const test::ToolOutput python =
            test::RunTool("/usr/bin/python3 " +
                          test::ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/contacts/csv_facts.py") +
                          " " + test::ShellQuote(file));
        // An ASSERT ends the whole test, so a script that fails on one file leaves the files after
        // it unchecked.
        ASSERT_EQ(python.m_nExit, 0);
        // ReadCsvRecords gives the raw records, header and all, with no column mapping; the
        // script's standard output is compared as one text with RecordLines.
        EXPECT_EQ(RecordLines(ReadCsvRecords(test::ReadFileText(file))), python.m_strOut);
    }
}

// The corpus files: the contacts the manifest gives; the vCards' names, e-mail addresses and phone
// numbers as python3-vobject reads them.
TEST(GoogleContactsCsv, CorpusAddressBookReadsToItsContacts)
{
    const fs::path file = test::CorpusFolder() / "comm-central/import/basic_csv_addressbook.csv";
    if (!fs::exists(file))
        GTEST_SKIP() << "no shared corpus";
    const GoogleCsvContents read = ReadGoogleContactsCsv(test::ReadFileText(file));
    // The corpus file's header gives 37 columns; only two rows make contacts, each with a name and
    // a single e-mail address.
    EXPECT_EQ(read.arrColumns.size(), 37u);
    ASSERT_EQ(read.arrContacts.size(), 2u);
    EXPECT_EQ(
        Fields(read.arrContacts[0]),
        (std::vector<std::string>{"fn=John Doe", "given=John", "family=Doe", "email1=john@doe.invalid"}));
    EXPECT_EQ(
        Fields(read.arrContacts[1]),
        (std::vector<std::string>{"fn=Jane Doe", "given=Jane", "family=Doe", "email1=jane@doe.invalid"}));
}

TEST(GoogleVCardContact, CorpusFilesAgreeWithVobject)
{
    const fs::path corpus = test::CorpusFolder();
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no shared corpus";
    if (!HavePython("vobject"))
        GTEST_SKIP() << "no python3-vobject";
    // Two vCard exports of the address book and three files of the libical corpus, each read by
    // both sides.
    for (const char* name : {"comm-central/addrbook/export-v21.vcf", "comm-central/addrbook/export-v40.vcf",
                             "libical/test.vcf", "libical/leaktest.vcf", "libical/user-cal.vcf"})
    {
        SCOPED_TRACE(name);
        const fs::path path = corpus / name;
        std::string ours;
        // One line per contact: the formatted name, a tab, the e-mail addresses joined by commas,
        // a tab, the phone numbers joined by commas.
        for (const GoogleContact& c : ReadGoogleVCards(test::ReadFileText(path)))
        {
            // vcard_facts.py lists the addresses in file order and the numbers sorted without blanks.
            std::vector<std::string> emails, phones;
            // Addresses are taken in field order, Email1 to Email3, blank ones left out; addresses
            // that went into further details are not listed.
            for (const std::string* e : {&c.strEmail1, &c.strEmail2, &c.strEmail3})
                if (!e->empty())
                    emails.push_back(*e);
            for (const std::string* p :
                 {&c.strHomePhone, &c.strBusinessPhone, &c.strMobilePhone, &c.strMainPhone, &c.strOtherPhone,
                  &c.strHomeFax, &c.strBusinessFax, &c.strPager})
                if (!p->empty())
                {
                    std::string number = *p;
                    // Only spaces are removed, so "+1 555 1" is compared as "+15551"; other
                    // separators such as dashes stay.
                    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
                    phones.push_back(number);
                }
            // Sorted because the reader puts numbers into typed fields, not in file order; sorting
            // makes the comparison ignore which field holds each number.
            std::sort(phones.begin(), phones.end());
            std::string line = c.strFormattedName + "\t";
            for (size_t i = 0; i < emails.size(); ++i)
                line += (i ? "," : "") + emails[i];
            line += "\t";
            for (size_t i = 0; i < phones.size(); ++i)
                line += (i ? "," : "") + phones[i];
            ours += line + "\n";
        }
        // The vobject side runs through a support helper; its exit status must be 0 before its
        // output is compared.
        const test::ToolOutput vobject = test::VCardFactsByVobject(path);
        ASSERT_EQ(vobject.m_nExit, 0);
        // The whole file is compared as one text, so a contact missing on either side, or two in a
        // different order, fails the file.
        EXPECT_EQ(ours, vobject.m_strOut);
    }
}
