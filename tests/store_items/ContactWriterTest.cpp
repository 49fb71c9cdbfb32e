// The contact and list writers on their own: which field reaches which property when two feed one, the
// "0" name parts, what is derived from the fields, and the refusals that are counted, not lost.
#include "mapi/CPreviewContactWriter.h"
#include "mapi/ContactItem.h"
#include "platform/TextConv.h"
#include "support/MemoryMessageStore.h"

#include <gtest/gtest.h>

namespace velquin
{
namespace
{

std::string Named(const MapiMessage& item, uint32_t lid)
{
    const MapiValue* v = item.FindNamed(MapiNamedProperty::ById(*MapiGuid::Parse(PSETID_Address), lid));
    return v ? v->AsText() : "<none>";
}

TEST(ContactWriterTest, FieldsReachTheirPropertiesAndTheLaterWriteWins)
{
    struct Case
    {
        const char* name;
        void (*fill)(ContactSaveDetails&);
        uint32_t tag; // 0: a PSETID_Address LID
        uint32_t lid;
        const char* expected;
    };
    const Case cases[] = {
        {"prefix \"0\" is no name part", [](ContactSaveDetails& c) { c.m_strPrefix = "0"; }, 0x3A45001F, 0,
         "<none>"},
        {"prefix \"00\" is", [](ContactSaveDetails& c) { c.m_strPrefix = "00"; }, 0x3A45001F, 0, "00"},
        {"suffix \" 0\" is", [](ContactSaveDetails& c) { c.m_strSuffix = " 0"; }, 0x3A05001F, 0, " 0"},
        {"business street wins over the one-text work address",
         [](ContactSaveDetails& c)
         {
             c.m_strWorkAddress = "Work text";
             c.m_strBusinessStreet = "Main St 1";
         },
         0, 0x8045, "Main St 1"},
        {"the business address is the mailing address",
         [](ContactSaveDetails& c)
         {
             c.m_strBusinessStreet = "Main St 1";
             c.m_strHomeCity = "Bonn";
         },
         0x3A29001F, 0, "Main St 1"},
        {"home street wins over the home address text",
         [](ContactSaveDetails& c)
         {
             c.m_strHomeAddress = "Home text";
             c.m_strHomeStreet = "Hauptstraße 1";
         },
         0x3A5D001F, 0, "Hauptstraße 1"},
        {"formatted home address",
         [](ContactSaveDetails& c)
         {
             c.m_strHomeStreet = "Hauptstraße 1";
             c.m_strHomeCity = "Köln";
             c.m_strHomePostalCode = "50667";
             c.m_strHomeCountry = "Deutschland";
         },
         0, 0x801A, "Hauptstraße 1\r\nKöln 50667\r\nDeutschland"},
        {"display name from the names",
         [](ContactSaveDetails& c)
         {
             c.m_strFirstName = "Zoë";
             c.m_strLastName = "Ørsted";
         },
         PR_DISPLAY_NAME, 0, "Zoë Ørsted"},
        {"filed as last, first",
         [](ContactSaveDetails& c)
         {
             c.m_strFirstName = "Zoë";
             c.m_strLastName = "Ørsted";
         },
         0, 0x8005, "Ørsted, Zoë"},
        {"the book's display name is what it is filed as",
         [](ContactSaveDetails& c)
         {
             c.m_strDisplayName = "Zoe at work";
             c.m_strFirstName = "Zoë";
         },
         0, 0x8005, "Zoe at work"},
        {"e-mail display name from the full name",
         [](ContactSaveDetails& c)
         {
             c.m_strFullName = "Ann Lee";
             c.m_strEmail1 = "ann@example.org";
         },
         0, 0x8080, "Ann Lee (ann@example.org)"},
        {"the book's copy of the second address is its display name",
         [](ContactSaveDetails& c)
         {
             c.m_strEmail2 = "b@example.org";
             c.m_strEmail2DisplayName = "b@example.org";
         },
         0, 0x8090, "b@example.org"},
        {"a fax without owner is the primary fax", [](ContactSaveDetails& c) { c.m_strFax = "+1 555"; },
         0x3A23001F, 0, "+1 555"},
        {"instant messaging address", [](ContactSaveDetails& c) { c.m_strImAddress = "xmpp:zoë@x"; }, 0,
         0x8062, "xmpp:zoë@x"},
        {"second home phone", [](ContactSaveDetails& c) { c.m_strHomePhone2 = "+49 2"; }, 0x3A2F001F, 0,
         "+49 2"},
        {"personal home page", [](ContactSaveDetails& c) { c.m_strHomeWebsite = "http://h"; }, 0x3A50001F, 0,
         "http://h"},
        {"a role is the profession", [](ContactSaveDetails& c) { c.m_strProfession = "Lead"; }, 0x3A46001F, 0,
         "Lead"},
        {"account", [](ContactSaveDetails& c) { c.m_strAccount = "acc"; }, 0x3A00001F, 0, "acc"},
        {"callback phone", [](ContactSaveDetails& c) { c.m_strCallbackPhone = "5"; }, 0x3A02001F, 0, "5"},
        {"location", [](ContactSaveDetails& c) { c.m_strLocation = "Bldg 4"; }, 0x3A0D001F, 0, "Bldg 4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContactSaveDetails details;
        c.fill(details);
        SaveItemContext context;
        ItemSaveRequest request;
        request.m_pContact = &details;
        request.m_pContext = &context;
        request.m_nMessageFlags = 9;
        const MapiMessage item = CPreviewContactWriter::BuildContact(request);
        EXPECT_EQ(item.MessageClass(), "IPM.Contact");
        EXPECT_EQ(request.m_nMessageFlags, 1);
        EXPECT_EQ(c.tag ? item.Props().GetText(c.tag, "<none>") : Named(item, c.lid), c.expected);
    }
}

// The first address gets its type, its one-off entry id and its place in the e-mail list.
TEST(ContactWriterTest, EmailEntryIdAndLists)
{
    MapiMessage item;
    SetContactField(item, ContactField::Email1Address, "zoë@example.org");
    SetContactField(item, ContactField::Email3Address, "z3@example.org");
    CompleteContact(item);
    const auto address = [](uint32_t lid)
    { return MapiNamedProperty::ById(*MapiGuid::Parse(PSETID_Address), lid); };
    EXPECT_EQ(item.FindNamed(address(0x8082))->AsText(), "SMTP");
    EXPECT_EQ(item.FindNamed(address(0x8085))->AsBytes(),
              OneOffEntryId("zoë@example.org", "SMTP", "zoë@example.org"));
    EXPECT_EQ(item.FindNamed(address(0x8028))->AsInts(), (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(item.FindNamed(address(0x8029))->AsInt(), 5);

    const Bytes id = OneOffEntryId("A", "SMTP", "a@b");
    ASSERT_EQ(id.size(), 24u + 4 + 10 + 8); // header, then "A", "SMTP", "a@b" in UTF-16 with nulls
    EXPECT_EQ(id[4], 0x81);
    EXPECT_EQ(id[22], 0x01); // Unicode, no rich text: 0x8001
    EXPECT_EQ(id[23], 0x80);
}

TEST(ContactWriterTest, RefusedContactIsCountedWithItsName)
{
    bool loggedOn = false; // a closed store refuses every item
    MemoryMessageFolder folder("Contacts", "IPF.Contact", &loggedOn);
    SaveOutcome outcome;
    ContactSaveDetails details;
    SaveItemContext context;
    context.m_strSubject = "Zoë";
    ItemSaveRequest request;
    request.m_pContact = &details;
    request.m_pContext = &context;
    CPreviewContactWriter().SaveContact(folder, request, outcome);
    ItemSaveRequest noContext;
    CPreviewContactWriter().SaveContact(folder, noContext, outcome);
    EXPECT_EQ(outcome.nSaved, 0);
    EXPECT_EQ(outcome.nFailed, 2);
    const std::vector<std::string> failures = outcome.Lines(ItemFate::Failed);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("Zoë"), std::string::npos);
}

// Birthday and anniversary: the local day at midnight, with the day itself beside it.
TEST(ContactWriterTest, BirthdayAndAnniversary)
{
    ContactSaveDetails details;
    details.m_dtBirthday = OleDate::FromLocal(1980, 12, 31);
    details.m_dtAnniversary = OleDate::FromLocal(2009, 8, 8);
    SaveItemContext context;
    ItemSaveRequest request;
    request.m_pContact = &details;
    request.m_pContext = &context;
    const MapiMessage item = CPreviewContactWriter::BuildContact(request);
    EXPECT_EQ(uint64_t(item.Props().GetInt(PROP_TAG(PT_SYSTIME, 0x3A42))),
              OleDate::FromLocal(1980, 12, 31).ToFileTime());
    EXPECT_EQ(uint64_t(item.Props().GetInt(PROP_TAG(PT_SYSTIME, 0x3A41))),
              OleDate::FromLocal(2009, 8, 8).ToFileTime());
    // PidLidWeddingAnniversaryLocal: 2009-08-08 at midnight UTC, 149,238 days after 1601-01-01.
    const MapiValue* local =
        item.FindNamed(MapiNamedProperty::ById(*MapiGuid::Parse(PSETID_Address), 0x80DF));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(uint64_t(local->AsInt()), 149238ull * 864000000000ull);
}

// The list writer the save hands each list to: every member is written, one without an address too, and
// a list without members is written with its name.
TEST(ContactWriterTest, DistributionListsKeepEveryMember)
{
    struct Case
    {
        std::vector<DIST_List> members;
        size_t members_written;
    };
    const Case cases[] = {
        {{{"Ann", "ann@example.org", ""}, {"No Address", "", "x"}}, 2},
        {{{"Ann", "ann@example.org", ""}}, 1},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.members.size());
        bool loggedOn = true;
        MemoryMessageFolder folder("Contacts", "IPF.Contact", &loggedOn);
        SaveOutcome outcome;
        SaveItemContext context;
        context.m_strSubject = "Freunde";
        ItemSaveRequest request;
        request.m_pContext = &context;
        CPreviewContactWriter().SaveDistributionList(folder, request, c.members, outcome);
        ASSERT_EQ(folder.Items().size(), 1u);
        EXPECT_EQ(outcome.nSaved, 1);
        const MapiMessage& list = folder.Items().begin()->second;
        EXPECT_EQ(list.MessageClass(), "IPM.DistList");
        EXPECT_EQ(list.Props().GetInt(PR_MESSAGE_FLAGS), 1);
        EXPECT_EQ(list.Subject(), "Freunde");
        const MapiValue* members =
            list.FindNamed(MapiNamedProperty::ById(*MapiGuid::Parse(PSETID_Address), 0x8055));
        EXPECT_EQ(members ? members->AsBinaries().size() : 0u, c.members_written);
    }
}

} // namespace
} // namespace velquin
