// Contact fields, list members and recurrence put on an item of a store folder, and what the item
// writers complete from them before it is saved.
#include "mapi/CRdoRecurrencePattern.h"
#include "mapi/ContactItem.h"
#include "platform/CRdoError.h"
#include "store/CRdoMail.h"
#include "store/CRdoSession.h"
#include "support/MemoryMessageStore.h"

#include <gtest/gtest.h>

namespace velquin
{
namespace
{

MapiNamedProperty Lid(const char* set, uint32_t lid)
{
    return MapiNamedProperty::ById(*MapiGuid::Parse(set), lid);
}

class ItemWrappersTest : public ::testing::Test
{
protected:
    ItemWrappersTest()
    {
        SetStoreOpener(
            [this](const std::filesystem::path& path, const std::string&)
            {
                auto store = std::make_unique<MemoryMessageStore>(path);
                m_store = store.get();
                return store;
            });
        m_session = LoadRedemption(kRdoSessionClassId);
        m_folder =
            m_session.LogonPstStore("/out/Outlook.pst").GetRootFolder()->AddSubfolder("Items", "IPF.Contact");
    }
    ~ItemWrappersTest() override { SetStoreOpener({}); }

    static CRdoMail NewItem(const std::string& messageClass)
    {
        CRdoMail item;
        item.Props().SetText(PR_MESSAGE_CLASS, messageClass);
        return item;
    }
    const MapiMessage& Saved() { return m_store->Root().Subfolders()[0]->Items().rbegin()->second; }

    MemoryMessageStore* m_store = nullptr;
    CRdoSession m_session;
    CRdoFolder* m_folder = nullptr;
};

TEST_F(ItemWrappersTest, ContactIsCompletedOnSave)
{
    CRdoMail contact = NewItem("IPM.Contact");
    SetContactField(contact, ContactField::FirstName, "Zoë");
    SetContactField(contact, ContactField::LastName, "Ørsted");
    SetContactField(contact, ContactField::Email1Address, "zoe@example.org");
    SetContactBirthday(contact, OleDate::FromLocal(1980, 12, 31, 15));
    EXPECT_THROW(SetContactBirthday(contact, OleDate::Invalid()), CRdoError);
    CompleteContact(contact);
    m_folder->SaveMessage(contact, 0);

    EXPECT_EQ(Saved().Props().GetText(PR_DISPLAY_NAME), "Zoë Ørsted");
    EXPECT_EQ(Saved().FindNamed(Lid(PSETID_Address, 0x8005))->AsText(), "Ørsted, Zoë");
    EXPECT_EQ(Saved().FindNamed(Lid(PSETID_Address, 0x8085))->AsBytes(),
              OneOffEntryId("Zoë Ørsted (zoe@example.org)", "SMTP", "zoe@example.org"));
    EXPECT_EQ(Saved().Props().GetInt(PROP_TAG(PT_SYSTIME, 0x3A42)),
              int64_t(OleDate::FromLocal(1980, 12, 31).ToFileTime()))
        << "the birthday is the day, at midnight";
}

TEST_F(ItemWrappersTest, ListMembersAndTheirChecksum)
{
    CRdoMail list = NewItem("IPM.DistList");
    AddDistListMember(list, "Ann", "ann@example.org");
    AddDistListMember(list, "", "bob@example.org");
    SetDistListName(list, "Freunde");
    CompleteDistList(list);
    m_folder->SaveMessage(list, 0);

    const std::vector<Bytes> members = Saved().FindNamed(Lid(PSETID_Address, 0x8055))->AsBinaries();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1], OneOffEntryId("bob@example.org", "SMTP", "bob@example.org"));
    EXPECT_EQ(Saved().FindNamed(Lid(PSETID_Address, 0x8054))->AsBinaries(), members);
    EXPECT_EQ(uint32_t(Saved().FindNamed(Lid(PSETID_Address, 0x804C))->AsInt()), DistListChecksum(members));
    EXPECT_NE(DistListChecksum(members), DistListChecksum({members[0]}));
    EXPECT_EQ(Saved().FindNamed(Lid(PSETID_Address, 0x8053))->AsText(), "Freunde");
}

// A task gets the task recurrence, an appointment the appointment's with its time zone; a pattern that
// cannot be written leaves the item as it was.
TEST_F(ItemWrappersTest, RecurrenceGoesWhereTheItemKeepsIt)
{
    CRdoRecurrencePattern weekly;
    weekly.RecurrenceType = CRdoRecurrencePattern::olRecursWeekly;
    weekly.PatternStartDate = OleDate::FromLocal(2024, 3, 4);
    weekly.StartTime = OleDate::FromLocal(2024, 3, 4, 9);
    weekly.EndTime = OleDate::FromLocal(2024, 3, 4, 10);

    CRdoMail task = NewItem("IPM.Task");
    weekly.WriteToTask(task);
    EXPECT_EQ(task.FindNamed(Lid(PSETID_Task, 0x8116))->AsBytes(), weekly.BuildPattern());
    EXPECT_EQ(task.FindNamed(Lid(PSETID_Appointment, 0x8216)), nullptr);

    CRdoMail appointment = NewItem("IPM.Appointment");
    weekly.WriteToAppointment(appointment);
    const Bytes blob = appointment.FindNamed(Lid(PSETID_Appointment, 0x8216))->AsBytes();
    EXPECT_EQ(blob, weekly.BuildAppointmentPattern());
    // StartTimeOffset and EndTimeOffset: minutes after midnight.
    const size_t offsets = weekly.BuildPattern().size() + 8;
    EXPECT_EQ(blob[offsets] | blob[offsets + 1] << 8, 540);
    EXPECT_EQ(blob[offsets + 4] | blob[offsets + 5] << 8, 600);
    EXPECT_TRUE(appointment.FindNamed(Lid(PSETID_Appointment, 0x8223))->AsInt());
    EXPECT_NE(appointment.FindNamed(Lid(PSETID_Appointment, 0x8233)), nullptr) << "time zone";

    CRdoRecurrencePattern broken = weekly;
    broken.Interval = 0;
    CRdoMail other = NewItem("IPM.Appointment");
    const MapiMessage before = other;
    EXPECT_THROW(broken.WriteToAppointment(other), CRdoError);
    EXPECT_TRUE(other == before);
}

} // namespace
} // namespace velquin
