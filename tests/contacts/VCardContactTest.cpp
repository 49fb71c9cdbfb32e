// vCards onto address-book cards: the mapping rules, the faults of a substring-matching reader that it
// must not have, and the vCard files of the shared corpus, checked against the manifest and against
// python3-vobject.
#include "contacts/VCardContact.h"
#include "platform/TextConv.h"
#include "tests/support/AddressBookText.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileText.h"
#include "tests/support/RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

ContactCard CardOf(const std::string& lines)
{
    const auto cards = ParseVCards("BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n");
    EXPECT_EQ(cards.size(), 1u);
    return cards.empty() ? ContactCard() : ContactCardFromVCard(cards[0]);
}

std::vector<std::string> Phones(const ContactCard& card)
{
    std::vector<std::string> phones;
    for (CardField f : {CardField::WorkPhone, CardField::WorkPhone2, CardField::HomePhone,
                        CardField::HomePhone2, CardField::MobilePhone, CardField::Pager, CardField::MainPhone,
                        CardField::OtherPhone, CardField::WorkFax, CardField::HomeFax, CardField::Fax})
        if (!card.Get(f).empty())
            phones.push_back(card.Get(f));
    std::sort(phones.begin(), phones.end());
    return phones;
}

std::string Join(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& i : items)
        out += (out.empty() ? "" : ",") + i;
    return out;
}

} // namespace

// Each property by its name and types. The first rows are regressions of a reader that classified lines
// by the text they contain: a cell phone filed as the other phone, a note cut at its first line break, a
// note holding "N:" taken for the name, a photo link taken for the web page, a name with a charset cut in
// the wrong place, escaped commas that kept their backslash.
TEST(VCardContact, MapsPropertiesByNameAndType)
{
    struct Case
    {
        const char* id;
        std::string lines;
        std::string fields;
    };
    const Case cases[] = {
        {"TYPE=cell is the mobile phone", "TEL;TYPE=cell:+1 555 0100\r\n", "MobilePhone=+15550100\n"},
        {"a note keeps every line", "NOTE:first\\nsecond\\nthird\r\n", "Notes=first\nsecond\nthird\n"},
        {"N: inside a value is no name", "N:Lee;Ann\r\nNOTE:see N:Smith;Bob\r\n",
         "FirstName=Ann\nLastName=Lee\nNotes=see N:Smith;Bob\n"},
        {"a photo link is no web page",
         "PHOTO;VALUE=URL:http://example.org/a.jpg\r\nURL:http://example.org\r\n",
         "WebPage=http://example.org\n"},
        {"a name with a charset", "FN;CHARSET=UTF-8:J\xC3\xB6rg M\xC3\xBCller\r\n",
         "DisplayName=J\xC3\xB6rg M\xC3\xBCller\n"},
        {"escaped commas", "ORG:Smith\\, Jones Ltd\r\nTITLE:Head\\, Sales\r\n",
         "Company=Smith, Jones Ltd\nJobTitle=Head, Sales\n"},
        {"N in vCard order", "N:Perreault;Simon;Marie;Dr.;ing. jr,M.Sc.\r\n",
         "FirstName=Simon\nLastName=Perreault\nMiddleName=Marie\nPrefix=Dr.\nSuffix=ing. jr,M.Sc.\n"},
        {"e-mails by preference", "EMAIL:c@x\r\nEMAIL;PREF=1:a@x\r\nEMAIL;TYPE=pref:b@x\r\nEMAIL:d@x\r\n",
         "Email1=a@x\nEmail2=b@x\nEmail3=c@x\nMoreDetails=E-mail: d@x\n"},
        {"phones by type",
         "TEL;TYPE=WORK,VOICE:1\r\nTEL;TYPE=work:2\r\nTEL;TYPE=HOME:3\r\nTEL;TYPE=work,fax:4\r\n"
         "TEL;TYPE=home,fax:5\r\nTEL;TYPE=fax:6\r\nTEL;TYPE=PAGER:7\r\nTEL;TYPE=main:8\r\nTEL:9\r\n"
         "TEL;TYPE=voice:10\r\nTEL;TYPE=work:11\r\n",
         "WorkPhone=1\nWorkPhone2=2\nHomePhone=3\nPager=7\nMainPhone=8\nOtherPhone=9\nWorkFax=4\nHomeFax="
         "5\nFax=6\n"
         "MoreDetails=Phone: 10\nPhone: 11\n"},
        {"a uri phone", "TEL;VALUE=URI;TYPE=\"work,cell,voice\":tel:+1-418-262-6501\r\n",
         "MobilePhone=+1-418-262-6501\n"},
        {"addresses by type",
         "ADR;TYPE=home:;Apt 4;1 Main St;Springfield;IL;62701;USA\r\n"
         "ADR;TYPE=WORK,POSTAL:PO 7;;2 Office Rd;Capital;;99;USA\r\nADR:;;3 Other Ln;Town;;;\r\n",
         "WorkStreet=2 Office Rd\nWorkCity=Capital\nWorkPostalCode=99\nWorkCountry=USA\nWorkPoBox=PO 7\n"
         "HomeStreet=1 Main St\r\nApt "
         "4\nHomeCity=Springfield\nHomeState=IL\nHomePostalCode=62701\nHomeCountry=USA\n"
         "OtherStreet=3 Other Ln\nOtherCity=Town\n"},
        {"a second home address goes to other", "ADR;TYPE=home:;;1 A;B;;;\r\nADR;TYPE=home:;;2 C;D;;;\r\n",
         "HomeStreet=1 A\nHomeCity=B\nOtherStreet=2 C\nOtherCity=D\n"},
        {"ORG with a department", "ORG:Viagenie;Foo;Bar\r\n", "Company=Viagenie\nDepartment=Foo;Bar\n"},
        {"web pages by type", "URL;TYPE=work:http://w\r\nURL;TYPE=HOME:http://h\r\nURL:http://x\r\n",
         "WebPage=http://x\nWorkWebPage=http://w\nHomeWebPage=http://h\n"},
        {"dates as written", "BDAY:--0203\r\nANNIVERSARY:20090808T1430-0500\r\n",
         "Birthday=--0203\nAnniversary=20090808T1430-0500\n"},
        {"custom fields, chat, role, time zone",
         "X-CUSTOM1:c1\r\nX-CUSTOM4:c4\r\nIMPP:xmpp:a@b\r\nX-SKYPE:sk\r\nROLE:Lead\r\nTZ:-05:00\r\n",
         "Role=Lead\nCustom1=c1\nCustom4=c4\nIMAddress=xmpp:a@b\nTimeZone=-05:00\nMoreDetails=Chat: sk\n"},
        {"blanks around values are not data", "FN:  Anik Ganguly \r\nORG: Open Text Inc.\r\n",
         "DisplayName=Anik Ganguly\nCompany=Open Text Inc.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(test::CardFields(CardOf(c.lines)), c.fields);
    }
}

// A photo the card holds is the contact's picture, not text of the card; a link is left out and named,
// and so is a second picture.
TEST(VCardContact, PhotosArePicturesOrNamed)
{
    const ContactCard held = CardOf("FN:A\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n"
                                    "PHOTO:data:image/png;base64,iVBORw0K\r\n");
    EXPECT_EQ(held.Picture(), std::string("\xFF\xD8\xFF\xE0\x00\x10", 6));
    ASSERT_EQ(held.LeftOut().size(), 1u);
    EXPECT_NE(held.LeftOut()[0].find("a second photo (6 bytes)"), std::string::npos);
    EXPECT_EQ(held.Get(CardField::MoreDetails), "");

    const ContactCard linked = CardOf("FN:B\r\nPHOTO;VALUE=URI:http://example.org/b.jpg\r\n");
    EXPECT_EQ(linked.Picture(), "");
    ASSERT_EQ(linked.LeftOut().size(), 1u);
    EXPECT_NE(linked.LeftOut()[0].find("photo-left-out: the contact's photo \"http://example.org/b.jpg\""),
              std::string::npos);

    // A long link is named by its start, cut between characters: the note stays UTF-8.
    std::string link = "http://example.org/";
    for (int i = 0; i < 100; ++i)
        link += "\xC3\xA9";
    const ContactCard cut = CardOf("FN:C\r\nPHOTO;VALUE=URI:" + link + "\r\n");
    ASSERT_EQ(cut.LeftOut().size(), 1u);
    EXPECT_TRUE(IsValidUtf8(cut.LeftOut()[0])) << cut.LeftOut()[0];
    EXPECT_NE(cut.LeftOut()[0].find("\xC3\xA9...\""), std::string::npos);
}

// The vCard files of the corpus: the cards the manifest gives, and the same names, e-mail addresses and
// phone numbers as python3-vobject reads.
TEST(VCardContact, CorpusFilesMatchManifestAndVobject)
{
    struct Case
    {
        const char* file;
        std::vector<std::string> names;  // of the cards, in file order
        std::vector<std::string> emails; // the first address of each card
        std::string note;                // of the last card
    };
    const Case cases[] = {
        {"comm-central/addrbook/export-v21.vcf",
         {"contact number one", "contact number two"},
         {"contact1@invalid", "contact2@invalid"},
         "here's some unicode text\xE2\x80\xA6"},
        {"comm-central/addrbook/export-v40.vcf",
         {"contact number one", "contact number two"},
         {"contact1@invalid", "contact2@invalid"},
         "here's some unicode text\xE2\x80\xA6"},
        {"libical/test.vcf", {"Simon Perreault", "Mickey Mouse"}, {"simon.perreault@viagenie.ca", ""}, ""},
        {"libical/leaktest.vcf",
         {"Derik Stenerson", "Anik Ganguly", "Robert Moskowitz"},
         {"deriks@Microsoft.com", "ganguly@acm.org", "rgm-ietf@htt-consult.com"},
         ""},
        {"libical/user-cal.vcf", {}, {}, ""},
    };
    const fs::path corpus = test::CorpusFolder();
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no shared corpus";
    const bool haveVobject = test::RunTool("/usr/bin/python3 -c 'import vobject' 2>/dev/null").m_nExit == 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const fs::path path = corpus / c.file;
        std::vector<VCardIssue> issues;
        const auto vcards = ParseVCards(test::ReadFileText(path), &issues);
        EXPECT_TRUE(issues.empty()) << VCardIssueName(issues.front().code);
        std::vector<ContactCard> cards;
        for (const VCard& v : vcards)
            cards.push_back(ContactCardFromVCard(v));
        ASSERT_EQ(cards.size(), c.names.size());
        for (size_t i = 0; i < cards.size(); ++i)
        {
            EXPECT_EQ(cards[i].Title(), c.names[i]);
            EXPECT_EQ(cards[i].Get(CardField::Email1), c.emails[i]);
        }
        if (!cards.empty())
        {
            EXPECT_EQ(cards.back().Get(CardField::Notes), c.note);
        }

        if (!haveVobject)
            continue;
        std::string ours;
        for (const ContactCard& card : cards)
        {
            std::vector<std::string> emails;
            for (CardField f : {CardField::Email1, CardField::Email2, CardField::Email3})
                if (!card.Get(f).empty())
                    emails.push_back(card.Get(f));
            ours += card.Get(CardField::DisplayName) + "\t" + Join(emails) + "\t" + Join(Phones(card)) + "\n";
        }
        const test::ToolOutput vobject = test::VCardFactsByVobject(path);
        ASSERT_EQ(vobject.m_nExit, 0);
        EXPECT_EQ(ours, vobject.m_strOut);
    }
}
