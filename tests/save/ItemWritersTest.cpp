// The appointment and task writers into an in-memory store folder: the mapped values, categories,
// recurrence written whole or not at all, and attachments whose files are deleted only when they are
// the program's own; and a book's contacts and lists handed to the save's own item sink, where one
// refused item costs that item alone.
#include "SaveTestFrame.h"
#include "contacts/BookItems.h"
#include "mapi/ContactItem.h"
#include "output/CSavetoAll.h"
#include "platform/TempFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

class ItemWritersTest : public ::testing::Test
{
protected:
    const MapiMessage& Saved() { return folder.Items().rbegin()->second; }
    const MapiValue* Named(const char* set, uint32_t lid)
    {
        return Saved().FindNamed(MapiNamedProperty::ById(*MapiGuid::Parse(set), lid));
    }

    ConversionState state;
    RecordingFrame frame;
    CSavetoAll saver{state, frame, frame.tree, SaveOperations()};
    bool loggedOn = true;
    MemoryMessageFolder folder{"Calendar", "IPF.Appointment", &loggedOn};
};

// A folder that refuses the items whose subjects it is told, as a store refuses a write.
class RefusingFolder : public MemoryMessageFolder
{
public:
    RefusingFolder(bool* loggedOn, std::set<std::string> refused)
        : MemoryMessageFolder("Contacts", "IPF.Contact", loggedOn), m_refused(std::move(refused))
    {
    }
    uint64_t SaveMessage(const MapiMessage& message, uint64_t replaceId) override
    {
        if (m_refused.count(message.Subject()))
            throw CRdoError(CRdoError::Code::WriteFailed, "SaveMessage", "the store is full");
        return MemoryMessageFolder::SaveMessage(message, replaceId);
    }

private:
    std::set<std::string> m_refused;
};

ContactCard Card(std::initializer_list<std::pair<CardField, std::string>> fields)
{
    ContactCard card;
    for (const auto& [field, value] : fields)
        card.Set(field, value);
    return card;
}

TEST_F(ItemWritersTest, AppointmentValuesAreMappedWithoutChangingTheDescription)
{
    struct Case
    {
        int32_t busy, flags;
        const char* keywords;
        int64_t outlookBusy, writtenFlags;
        std::vector<std::string> categories;
    };
    const Case cases[] = {
        {0, 9, "Work;;Home", 2, 1, {"Work", "Home"}},
        {1, 5, ";;", 0, 5, {";;"}},
        {2, 0, "Solo", 1, 0, {"Solo"}},
        {7, 3, "a;b;c", 3, 3, {"a", "b", "c"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.busy);
        AppointmentSaveDetails appointment;
        appointment.m_nBusyStatus = c.busy;
        appointment.m_dtStart = OleDate::FromLocal(2024, 3, 4, 9);
        appointment.m_dtEnd = OleDate::FromLocal(2024, 3, 4, 10, 30);
        SaveItemContext context;
        context.m_strSubject = "Réunion";
        context.m_strSender = "Zoë Ørsted";
        context.m_strKeywords = c.keywords;
        ItemSaveRequest request;
        request.m_pAppointment = &appointment;
        request.m_pContext = &context;
        request.m_nMessageFlags = c.flags;

        saver.SaveAppointmentItems(folder, request);

        EXPECT_EQ(Saved().MessageClass(), "IPM.Appointment");
        EXPECT_EQ(Saved().Props().GetInt(PR_MESSAGE_FLAGS), c.writtenFlags);
        EXPECT_EQ(Named(PSETID_Appointment, 0x8205)->AsInt(), c.outlookBusy);
        EXPECT_EQ(appointment.m_nBusyStatus, c.busy) << "the builder's value stays";
        EXPECT_EQ(Named(PSETID_Appointment, 0x8213)->AsInt(), 90) << "duration in minutes";
        EXPECT_EQ(Saved().Props().GetText(PR_SENDER_NAME), "Zoë Ørsted");
        EXPECT_EQ(Saved()
                      .FindNamed(MapiNamedProperty::ByName(*MapiGuid::Parse(PS_PUBLIC_STRINGS), "Keywords"))
                      ->AsTexts(),
                  c.categories);
    }
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 4);
}

// The pattern, the recurring flag and the type are written together, or nothing says the item recurs: a
// pattern the store cannot write (here one without its first day) leaves a single appointment, counted
// as saved with that repair.
TEST_F(ItemWritersTest, RecurrenceIsWrittenWholeOrNotAtAll)
{
    AppointmentSaveDetails appointment;
    appointment.m_bRecurring = 1;
    appointment.m_nFrequency = 4;
    appointment.m_pattern.RecurrenceType = RecurrencePattern::olRecursYearly;
    appointment.m_pattern.PatternEndDate = OleDate::FromLocal(2030, 1, 1);
    appointment.m_pattern.Interval = 2;
    appointment.m_pattern.Occurrences = 3;
    ItemSaveRequest request;
    request.m_pAppointment = &appointment;

    saver.SaveAppointmentItems(folder, request);
    EXPECT_EQ(Named(PSETID_Appointment, 0x8216), nullptr);
    EXPECT_EQ(Named(PSETID_Appointment, 0x8223), nullptr);
    EXPECT_EQ(Named(PSETID_Appointment, 0x8231)->AsInt(), 0);
    const std::vector<std::string> repairs = state.m_outcome.m_saveOutcome.Lines(ItemFate::Repaired);
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_NE(repairs[0].find("recurrence-lost"), std::string::npos) << repairs[0];
    EXPECT_NE(repairs[0].find("appointment"), std::string::npos) << repairs[0];
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 0);

    appointment.m_pattern.PatternStartDate = OleDate::FromLocal(2024, 1, 1);
    saver.SaveAppointmentItems(folder, request);
    EXPECT_NE(Named(PSETID_Appointment, 0x8216), nullptr) << "the pattern";
    EXPECT_TRUE(Named(PSETID_Appointment, 0x8223)->AsInt());
    EXPECT_EQ(Named(PSETID_Appointment, 0x8231)->AsInt(), 4);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 1);
}

// Every attachment is added; only files inside the program's private folder are deleted afterwards.
TEST_F(ItemWritersTest, OnlyTheProgramsOwnAttachmentFilesAreDeleted)
{
    TempDir dir;
    const fs::path users = dir / "invite.ics";
    WriteFile(users, "BEGIN:VCALENDAR");
    const fs::path ours = TempFolders::Instance().WorkFolder(kDownloadFolderName) / "agenda.pdf";
    WriteFile(ours, "%PDF");
    ItemSaveRequest request;
    request.m_arrAttachments = {{"invite.ics", users.string()}, {"agenda.pdf", ours.string()}};

    saver.SaveAppointmentItems(folder, request);

    ASSERT_EQ(Saved().Attachments().size(), 2u);
    EXPECT_EQ(Saved().Attachments()[0].props.GetText(PR_ATTACH_LONG_FILENAME), "invite.ics");
    EXPECT_TRUE(fs::exists(users)) << "the user's own file stays";
    EXPECT_FALSE(fs::exists(ours));
}

// An attachment file that cannot be read whole is left out and named, never attached cut or empty: the
// item counts as saved with that repair, and the readable attachments beside it are kept.
TEST_F(ItemWritersTest, AnUnreadableAttachmentIsNamedNotCut)
{
    TempDir dir;
    const fs::path good = dir / "invite.ics";
    WriteFile(good, "BEGIN:VCALENDAR");
    fs::create_directories(dir / "folder.pdf");
    struct Case
    {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", (dir / "gone.pdf").string(), "(No such file or directory)"},
        {"a folder", (dir / "folder.pdf").string(), "(Invalid argument)"},
        {"a read error", "/proc/self/mem", "(Input/output error)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state.m_outcome.m_saveOutcome = SaveOutcome();
        ItemSaveRequest request;
        request.m_arrAttachments = {{"lost.pdf", c.path}, {"invite.ics", good.string()}};

        saver.SaveAppointmentItems(folder, request);

        ASSERT_EQ(Saved().Attachments().size(), 1u);
        EXPECT_EQ(Saved().Attachments()[0].props.GetText(PR_ATTACH_LONG_FILENAME), "invite.ics");
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nRepaired, 1);
        const std::vector<std::string> lines = state.m_outcome.m_saveOutcome.Lines(ItemFate::Repaired);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("attachment-unreadable: the attachment " + c.path + " could not be read " +
                                c.reason),
                  std::string::npos)
            << lines[0];
    }
}

TEST_F(ItemWritersTest, TaskStatusPriorityAndDates)
{
    struct Case
    {
        int32_t status, priority, percent;
        int64_t writtenStatus; // -1: none
        int64_t importance;    // -1: none
        double writtenPercent; // 0: none
    };
    const Case cases[] = {
        {7, 4, 0, 4, 0, 0},
        {2, 2, 30, 2, 2, 1.0},
        {1, 3, 40, 1, -1, 0.4},
        {0, 5, 0, -1, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        TaskSaveDetails task;
        task.m_nStatus = c.status;
        task.m_nPriority = c.priority;
        task.m_nPercentComplete = c.percent;
        task.m_dtDue = OleDate::FromLocal(2024, 3, 4, 12);
        ItemSaveRequest request;
        request.m_pTask = &task;
        saver.SaveTaskItems(folder, request);

        EXPECT_EQ(Saved().MessageClass(), "IPM.Task");
        const MapiValue* status = Named(PSETID_Task, 0x8101);
        EXPECT_EQ(status ? status->AsInt() : -1, c.writtenStatus);
        EXPECT_EQ(Saved().Props().GetInt(PR_IMPORTANCE, -1), c.importance);
        const MapiValue* percent = Named(PSETID_Task, 0x8102);
        EXPECT_DOUBLE_EQ(percent ? percent->AsDouble() : 0, c.writtenPercent);
        EXPECT_EQ(Named(PSETID_Task, 0x8105)->AsInt(), int64_t(UtcDateToLocalDate(task.m_dtDue).ToFileTime()))
            << "due date in local time";
    }
}

// A book read for a save goes to the save's own sink item by item: a refused contact or list is counted
// with its line and the book goes on; the lists carry their members' first addresses; each item steps the
// book's progress once; a stop ends the book before its next item.
TEST_F(ItemWritersTest, OneRefusedBookItemCostsThatItemAlone)
{
    const std::vector<ContactCard> cards = {
        Card({{CardField::DisplayName, "Ann"}, {CardField::Email2, "ann@x"}}),
        Card({{CardField::DisplayName, "Bad"}}), Card({{CardField::DisplayName, "Cy \xC3\xA9"}})};
    const std::vector<ContactList> lists = {{"Refused", "", "", {0}}, {"Team", "", "about", {0, 2}}};
    RefusingFolder contacts(&loggedOn, {"Bad", "Refused"});
    CSavetoAll::NodeItemWriter writer(saver, contacts);
    int steps = 0;
    EXPECT_TRUE(YieldContactsAndLists(cards, lists, {}, {}, writer, {[&] { ++steps; }, {}}));
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    EXPECT_EQ(outcome.nSaved, 3);
    EXPECT_EQ(outcome.nFailed, 2);
    EXPECT_EQ(outcome.Lines(ItemFate::Failed),
              (std::vector<std::string>{
                  "contact \"Bad\" in folder \"Contacts\": SaveMessage: the store is full",
                  "distribution list \"Refused\" in folder \"Contacts\": SaveMessage: the store is full"}));
    EXPECT_EQ(steps, 5);
    std::vector<std::string> subjects;
    for (const auto& [id, item] : contacts.Items())
        subjects.push_back(item.MessageClass() + " " + item.Subject());
    EXPECT_EQ(subjects,
              (std::vector<std::string>{"IPM.Contact Ann", "IPM.Contact Cy \xC3\xA9", "IPM.DistList Team"}));
    const MapiValue* members = contacts.Items().rbegin()->second.FindNamed(
        MapiNamedProperty::ById(*MapiGuid::Parse(PSETID_Address), 0x8055));
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->AsBinaries(), (std::vector<Bytes>{OneOffEntryId("Ann", "SMTP", "ann@x"),
                                                         OneOffEntryId("Cy \xC3\xA9", "SMTP", "")}));

    RefusingFolder other(&loggedOn, {});
    CSavetoAll::NodeItemWriter stopped(saver, other);
    int asked = 0;
    EXPECT_FALSE(YieldContactsAndLists(cards, lists, {}, {}, stopped, {{}, [&] { return ++asked > 2; }}));
    EXPECT_EQ(Subjects(&other), (std::vector<std::string>{"Ann", "Bad"}));
}

} // namespace
} // namespace velquin::test::save
