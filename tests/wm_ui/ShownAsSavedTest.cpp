// The views of the real window show what a save writes, under the window manager: a Claws Mail folder
// scanned through the start dialog lists a mail without any date with an empty Date cell (never
// 30 December 1899) and one with a Received stamp alone at that stamp; the reading pane lists the three
// attached messages of a mail by their subjects and no attachment for a mail whose one part the save
// keeps as its body. All-day events stand in the band above the hours of the day layouts and without
// times in the month layout; a contact card numbers its e-mail addresses in order and writes its
// birthday in the user's form. Screenshots are kept under the build folder.
#include "app/CMainFrame.h"
#include "app/COutlookBar.h"
#include "app/SingleLineStartStop.h"
#include "calendar/CalendarConversion.h"
#include "calendar/ICalendarReader.h"
#include "contacts/ContactRows.h"
#include "frame/ContactCardText.h"
#include "frame/MailGridModel.h"
#include "frame/PlannerDays.h"
#include "platform/DateTimeStyle.h"
#include "support/GuiTestSupport.h"
#include "support/MailFixtures.h"
#include "support/StartDialogDriver.h"
#include "views/CCalendarView.h"
#include "views/CContactCardsCtrl.h"
#include "views/CContactFormView.h"
#include "views/CMailView.h"
#include "views/CPlannerCtrl.h"
#include "views/CReadingPaneFormView.h"

#include <gtest/gtest.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{
namespace
{

namespace fs = std::filesystem;
using test::PumpUntil;
using test::WriteFixtureFile;

fs::path Home()
{
    return std::getenv("HOME");
}

int64_t Day(int y, int m, int d)
{
    return DayOf(OleDate::FromLocal(y, m, d));
}

// Answers every message box with its only button.
class OkBoxes : public wxTimer
{
public:
    OkBoxes() { Start(50); }
    void Notify() override
    {
        if (auto* box = dynamic_cast<SingleLineStartStop*>(test::ModalStack::Instance().Top()))
        {
            captions.push_back(box->GetTitle().utf8_string());
            box->EndModal(wxID_OK);
        }
    }
    std::vector<std::string> captions;
};

class ShownAsSavedTest : public ::testing::Test
{
protected:
    void SetUp() override { frame = test::OpenMainWindow("shown as saved test"); }
    void TearDown() override
    {
        test::CloseMainWindow(frame);
        fs::remove_all(Home() / "Mail");
    }

    // The grid's position of the row with the subject; -1 when none.
    long PositionOf(const std::string& subject)
    {
        const MailGridModel& model = frame->MailView().Model();
        for (size_t i = 0; i < model.EntryCount(); ++i)
            if (const MailItemDetail* item = model.ItemAt(i); item && item->strSubject == subject)
                return static_cast<long>(i);
        return -1;
    }
    // Previews the row as a click on it does, and waits for the pane to show it.
    void Preview(const std::string& subject)
    {
        const long position = PositionOf(subject);
        ASSERT_GE(position, 0) << subject;
        frame->StartItemPreview(frame->MailView().Model().ItemAt(static_cast<size_t>(position)));
        ASSERT_TRUE(PumpUntil([&] { return frame->ReadingPane().FieldText(2) == subject; }, 30000))
            << subject;
        test::Pump(200);
    }

    test::Watchdog watchdog{std::chrono::seconds(300)};
    CMainFrame* frame = nullptr;
};

TEST_F(ShownAsSavedTest, MailRowsAndReadingPane)
{
    const fs::path inbox = Home() / "Mail" / "inbox";
    WriteFixtureFile(inbox / "1", "From: a@example.org\nTo: b@example.org\nSubject: No date\n\n"
                                  "Undated body, long enough for a message file.\n");
    WriteFixtureFile(inbox / "2",
                     "From: a@example.org\nTo: b@example.org\nSubject: Received only\n"
                     "Received: from mx by mail; Tue, 2 Jan 2024 11:00:00 +0000\n\nReceived body.\n");
    WriteFixtureFile(
        inbox / "3",
        "From: a@example.org\nTo: b@example.org\nSubject: Three forwarded\n"
        "Date: Wed, 3 Jan 2024 12:00:00 +0000\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"m\"\n\n--m\nContent-Type: text/plain\n\nThree mails.\n"
        "--m\nContent-Type: message/rfc822\n\nSubject: First\n\none\n"
        "--m\nContent-Type: message/rfc822\n\nSubject: Second\n\ntwo\n"
        "--m\nContent-Type: message/rfc822\n\nSubject: Third\n\nthree\n--m--\n");
    WriteFixtureFile(inbox / "4",
                     "From: someone@example.org\nTo: b@example.org\nSubject: Invalid type\n"
                     "Date: Tue, 29 Dec 2015 09:06:17 -0400\nMIME-Version: 1.0\n"
                     "Content-Type: application-x-gzip; name=\"document.xml.gz\"\n\nblah blah blah\n");
    {
        OkBoxes boxes;
        test::StartDialogDriver driver(frame, 11, (Home() / "Mail").string());
        frame->OnSelectMailbox();
        ASSERT_TRUE(driver.Converted()) << "the start dialog was never shown";
        ASSERT_TRUE(PumpUntil([&] { return frame->StatusText(0) == "Items:4"; }, 30000))
            << frame->StatusText(0).utf8_string();
        test::Pump(300);
    }
    CMailReportCtrl& grid = frame->MailView().Grid();
    EXPECT_EQ(grid.OnGetItemText(PositionOf("No date"), MailGridModel::kColDate), "");
    const MailItemDetail* received = frame->MailView().Model().ItemAt(PositionOf("Received only"));
    EXPECT_EQ(received->dtDate.ToTimeT(), 1704193200); // the Received stamp, which the save writes too
    EXPECT_NE(grid.OnGetItemText(PositionOf("Received only"), MailGridModel::kColDate), "");

    Preview("Three forwarded");
    CReadingPaneFormView& pane = frame->ReadingPane();
    EXPECT_TRUE(pane.AttachmentsShown());
    EXPECT_EQ(pane.ShownAttachments(), (std::vector<std::string>{"First.eml", "Second.eml", "Third.eml"}));
    EXPECT_TRUE(test::SaveScreenshot(frame, "shown-as-saved-three-attached-messages"));

    Preview("Invalid type");
    EXPECT_FALSE(pane.AttachmentsShown());
    EXPECT_EQ(pane.AttachmentCount(), 0);
    EXPECT_NE(pane.ShownPage().find("blah blah blah"), std::string::npos);
    // The row takes what the save writes: no clip where the quick read guessed an attachment.
    EXPECT_EQ(grid.OnGetItemColumnImage(PositionOf("Invalid type"), MailGridModel::kColAttachment), -1);

    Preview("No date");
    EXPECT_TRUE(test::SaveScreenshot(frame, "shown-as-saved-no-date"));
}

TEST_F(ShownAsSavedTest, AllDayEventsAndContactCards)
{
    const ICalendarContents contents =
        ReadICalendarText("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                          "BEGIN:VEVENT\r\nUID:h\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20240515\r\n"
                          "DTEND;VALUE=DATE:20240516\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nUID:t\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20240514\r\n"
                          "DTEND;VALUE=DATE:20240517\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Dentist\r\nDTSTART:20240515T150000\r\n"
                          "DTEND:20240515T160000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    for (const ICalEvent& event : contents.arrEvents)
        frame->State().m_views.m_arrCalendarItems.push_back(
            std::make_unique<CalendarItem>(MakeCalendarItem(event)));
    frame->NavigationBar().SetActivePage(COutlookBar::kPageCalendar);
    frame->SwitchView(2);
    CCalendarView& view = frame->CalendarView();
    view.RefreshAppointments();
    frame->OnCalendarLayout(kLayoutWorkWeek);
    view.ShowDay(Day(2024, 5, 15));
    test::Pump(300);

    const PlannerGeometry& week = view.Planner().Geometry();
    std::vector<std::string> band, hours;
    for (const PlannerBox& box : week.boxes)
        (box.allDay ? band : hours).push_back(box.text);
    EXPECT_EQ(band, (std::vector<std::string>{"Trip", "Holiday"}));
    EXPECT_EQ(hours, std::vector<std::string>{"Dentist"});
    EXPECT_GT(week.rowsTop, week.allDayBand.y);
    EXPECT_TRUE(test::SaveScreenshot(frame, "shown-as-saved-all-day-work-week"));

    frame->OnCalendarLayout(kLayoutMonth);
    view.ShowDay(Day(2024, 5, 15));
    test::Pump(300);
    for (const PlannerBox& box : view.Planner().Geometry().boxes)
        if (box.text != "Dentist")
            EXPECT_EQ(box.detail, "") << box.text << " shows hours";
    EXPECT_TRUE(test::SaveScreenshot(frame, "shown-as-saved-all-day-month"));

    // A card of a vCard whose one address is in the third field and whose birthday is written as digits.
    ContactCard card;
    card.Set(CardField::DisplayName, "Ann Lee");
    card.Set(CardField::Email3, "ann@x.org");
    card.Set(CardField::Birthday, "19580507");
    frame->State().m_views.m_arrContacts = BuildContactRows({card}, {});
    frame->NavigationBar().SetActivePage(COutlookBar::kPageContacts);
    frame->SwitchView(3);
    frame->ContactView().ShowContacts();
    test::Pump(300);
    ASSERT_EQ(frame->ContactView().Cards().CardCount(), 1u);
    const ContactCardText text = FormatCard(frame->State().m_views.m_arrContacts[0]);
    EXPECT_NE(text.strBody.find("email1 : ann@x.org"), std::string::npos) << text.strBody;
    const std::string birthday = DateTimeStyle::User().Date(OleDate::FromLocal(1958, 5, 7));
    EXPECT_NE(text.strBody.find("Birthday : " + birthday), std::string::npos) << text.strBody;
    EXPECT_EQ(text.strBody.find("19580507"), std::string::npos);
    EXPECT_TRUE(test::SaveScreenshot(frame, "shown-as-saved-contact-card"));
}

} // namespace
} // namespace velquin
