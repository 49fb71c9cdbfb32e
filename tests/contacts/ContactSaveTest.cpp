// A book's cards on their way out: the cards of the contacts view and the contact property set of a card.
#include "contacts/CPreviewContact.h"
#include "contacts/ContactRows.h"
#include "platform/DateTimeStyle.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace
{

ContactCard Card(std::initializer_list<std::pair<CardField, std::string>> fields)
{
    ContactCard card;
    for (const auto& [field, value] : fields)
        card.Set(field, value);
    return card;
}

} // namespace

// The view's card of a contact: its title, one labelled line per field in the label order, the first
// seven kept apart; the chat address under its own label (not "Suffix :"); a list with its members'
// addresses.
TEST(ContactRows, BuildsCardsOfContactsAndLists)
{
    const std::vector<ContactCard> cards = {
        Card({{CardField::FirstName, "Ann"},
              {CardField::LastName, "Lee"},
              {CardField::Email1, "ann@x"},
              {CardField::MobilePhone, "1"},
              {CardField::HomeStreet, "1 Main St\r\nApt 2"},
              {CardField::Company, "ACME"},
              {CardField::Department, "Sales"},
              {CardField::IMAddress, "xmpp:ann@x"},
              {CardField::Manager, "Bob"},
              {CardField::MoreDetails, "Skype: ann.s"}}),
        Card({{CardField::Email2, "second@x"}}),
    };
    const std::vector<ContactList> lists = {{"Team", "", "", {0, 1}}, {"", "", "", {}}};
    const std::vector<ContactsDetailsData> rows = BuildContactRows(cards, lists);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].m_bIsGroup, 0);
    EXPECT_EQ(rows[0].m_strName, "Ann Lee");
    EXPECT_EQ(rows[0].m_strDetails,
              "First Name : Ann\r\nLast Name : Lee\r\nCell Phone : 1\r\n"
              "Home Street : 1 Main St, Apt 2\r\nCompany Name : ACME\r\nDepartment :  Sales\r\n"
              "email1 : ann@x\r\nIM Address : xmpp:ann@x\r\nManager: Bob\r\nSkype: ann.s\r\n");
    EXPECT_EQ(rows[0].m_strLine1, "First Name : Ann");
    EXPECT_EQ(rows[0].m_strLine7, "email1 : ann@x");
    EXPECT_EQ(rows[1].m_strName, "second@x");
    EXPECT_EQ(rows[2].m_bIsGroup, 1);
    EXPECT_EQ(rows[2].m_strName, "Team");
    EXPECT_EQ(rows[2].m_strDetails, "Email Address : ann@x\r\nEmail Address : second@x\r\n");
    EXPECT_EQ(rows[3].m_strDetails, "");
}

// The lines a card shows for its e-mail addresses and dates: the addresses numbered as they are shown,
// whichever field holds them (Google puts an address of no type in the third); a date the save reads
// written in the user's form, one without a year as its day and month, one the save cannot read as it
// stands.
TEST(ContactRows, NumbersAddressesInOrderAndWritesDatesInTheUsersForm)
{
    const DateTimeStyle& style = DateTimeStyle::User();
    struct Case
    {
        const char* name;
        ContactCard card;
        std::string details;
    };
    const Case cases[] = {
        {"a single address in the third field", Card({{CardField::Email3, "only@x"}}), "email1 : only@x\r\n"},
        {"the second and third fields", Card({{CardField::Email2, "home@x"}, {CardField::Email3, "other@x"}}),
         "email1 : home@x\r\nemail2 : other@x\r\n"},
        {"a birthday of eight digits", Card({{CardField::Birthday, "19580507"}}),
         "Birthday : " + style.Date(OleDate::FromLocal(1958, 5, 7)) + "\r\n"},
        {"an anniversary with dashes and a time", Card({{CardField::Anniversary, "2009-08-08T14:30:00Z"}}),
         "Anniversary : " + style.Date(OleDate::FromLocal(2009, 8, 8)) + "\r\n"},
        {"a birthday without a year", Card({{CardField::Birthday, "--0517"}}),
         "Birthday : " + style.DayOfYear(5, 17) + "\r\n"},
        {"a date that is none", Card({{CardField::Birthday, "1990-13-01"}}), "Birthday : 1990-13-01\r\n"},
    };
    for (const Case& c : cases)
    {
        const std::vector<ContactsDetailsData> rows = BuildContactRows({c.card}, {});
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].m_strDetails, c.details) << c.name;
    }
    EXPECT_EQ(style.DayOfYear(5, 17).find("1604"), std::string::npos);
}

// A card's property set. The first rows are regressions: a fax number and the other address's street
// read but never written, birthday and anniversary shown but not saved, the main phone dropped.
TEST(ContactSave, FillsThePropertySetOfACard)
{
    struct Case
    {
        const char* id;
        ContactCard card;
        std::string ContactSaveDetails::*field; // null: the check is on the body
        std::string expected;
    };
    const Case cases[] = {
        {"fax", Card({{CardField::Fax, "555"}}), &ContactSaveDetails::m_strFax, "555"},
        {"work fax", Card({{CardField::WorkFax, "556"}}), &ContactSaveDetails::m_strBusinessFax, "556"},
        {"home fax", Card({{CardField::HomeFax, "557"}}), &ContactSaveDetails::m_strHomeFax, "557"},
        {"other street", Card({{CardField::OtherStreet, "3 Other Ln"}}), &ContactSaveDetails::m_strExtra1,
         "3 Other Ln"},
        {"main phone", Card({{CardField::MainPhone, "100"}}), &ContactSaveDetails::m_strPrimaryPhone, "100"},
        {"chat address", Card({{CardField::IMAddress, "xmpp:a@b"}}), &ContactSaveDetails::m_strImAddress,
         "xmpp:a@b"},
        {"role", Card({{CardField::Role, "Lead"}}), &ContactSaveDetails::m_strProfession, "Lead"},
        {"web page from the work page", Card({{CardField::WorkWebPage, "http://w"}}),
         &ContactSaveDetails::m_strWebPage, "http://w"},
        {"notes and further details",
         Card({{CardField::Notes, "note"}, {CardField::MoreDetails, "E-mail: d@x"}}), nullptr,
         "note\n\nE-mail: d@x"},
        {"a birthday without a year stays in the body", Card({{CardField::Birthday, "--02-03"}}), nullptr,
         "Birthday: --02-03"},
        {"manager", Card({{CardField::Manager, "Bob"}}), &ContactSaveDetails::m_strManagerName, "Bob"},
        {"referred by", Card({{CardField::ReferredBy, "Cy"}}), &ContactSaveDetails::m_strReferredBy, "Cy"},
        {"child", Card({{CardField::Children, "Dee"}}), &ContactSaveDetails::m_strChildren, "Dee"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        ContactSaveDetails details;
        SaveItemContext context;
        CPreviewContact::FillContactSave(c.card, details, context);
        EXPECT_EQ(c.field ? details.*c.field : context.m_strBody, c.expected);
    }
}

// Dates are built from their numbers, never through a locale: both written forms, with or without a
// time; a date without a year in the year that stands for none; an impossible one is no date.
TEST(ContactSave, ParsesDatesFromTheirNumbers)
{
    struct Case
    {
        const char* text;
        int year, month, day; // 0: invalid
    };
    const Case cases[] = {
        {"1980-12-31", 1980, 12, 31},
        {"19801231", 1980, 12, 31},
        {"1963-09-21T00:00:00Z", 1963, 9, 21},
        {"20090808T1430-0500", 2009, 8, 8},
        {" 2001-02-03 ", 2001, 2, 3},
        {"--0203", 1604, 2, 3},
        {"--02-03", 1604, 2, 3},
        {"--02-29", 1604, 2, 29},
        {"--13-01", 0, 0, 0},
        {"--02-3", 0, 0, 0},
        {"-- 0203", 0, 0, 0},
        {"0000", 0, 0, 0},
        {"2001-02-30", 0, 0, 0},
        {"2001-13-01", 0, 0, 0},
        {"0000-01-01", 0, 0, 0},
        {"31-12-1980", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const OleDate date = ParseContactDate(c.text);
        if (c.year == 0)
            EXPECT_FALSE(date.IsValid());
        else
            EXPECT_EQ(date, OleDate::FromLocal(c.year, c.month, c.day));
    }
    ContactSaveDetails details;
    SaveItemContext context;
    CPreviewContact::FillContactSave(
        Card({{CardField::Birthday, "1980-12-31"}, {CardField::Anniversary, "20090808"}}), details, context);
    EXPECT_EQ(details.m_dtBirthday, OleDate::FromLocal(1980, 12, 31));
    EXPECT_EQ(details.m_dtAnniversary, OleDate::FromLocal(2009, 8, 8));
    EXPECT_EQ(context.m_strBody, "");
    // Without a year: saved as that day, and the text as written says in the body that the year is none.
    CPreviewContact::FillContactSave(
        Card({{CardField::Birthday, "--0517"}, {CardField::Anniversary, "1990-13-01"}}), details, context);
    EXPECT_EQ(details.m_dtBirthday, OleDate::FromLocal(1604, 5, 17));
    EXPECT_EQ(details.m_dtAnniversary, OleDate());
    EXPECT_EQ(context.m_strBody, "Birthday: --0517\nAnniversary: 1990-13-01");
}
