// Contacts, distribution lists, appointments and tasks written into a PST by our writers come back
// through the independent readers: readpst's iCalendar and vCard output, pffexport's item dumps,
// libpff's Python binding for what pffexport leaves out (categories, members, the recurrence bytes),
// and pst-extractor, which must find every item.
// Times are local to Europe/Berlin, so every UTC value the readers print shows the zone was applied.
#include "mapi/CPreviewContactWriter.h"
#include "output/CSavetoAll.h"
#include "pst/PstReadBack.h"
#include "save/SaveTestFrame.h"
#include "support/FileText.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace velquin::test
{
namespace
{
namespace fs = std::filesystem;

const fs::path kFacts = fs::path(VELQUIN_SOURCE_DIR) / "tests" / "store_items" / "pst_item_facts.py";

enum class Kind
{
    Appointment,
    Task,
    Contact,
    List,
};

// Everything one item's builder may fill.
struct ItemInput
{
    SaveItemContext context;
    AppointmentSaveDetails appointment;
    TaskSaveDetails task;
    ContactSaveDetails contact;
    std::vector<DIST_List> members;
    std::vector<std::pair<std::string, std::string>> attachments; // name, content
    std::string notes;                                            // a task's notes, its body
};

struct Case
{
    const char* subject; // also how each reader's output is matched to the case
    Kind kind;
    std::function<void(ItemInput&)> fill;
    std::string readpstKey; // the line that picks the item's block in readpst's output; empty: not there
    std::vector<std::string> readpst;
    std::vector<std::string> pffexport; // "Label: value" lines, tabs folded
    std::vector<std::string> facts;     // lines of pst_item_facts.py for this subject
    std::vector<std::pair<std::string, std::string>> attachments; // exported name, content
};

void Appointment(ItemInput& in, OleDate start, OleDate end)
{
    in.appointment.m_dtStart = start;
    in.appointment.m_dtEnd = end;
}

// A series of the appointment as the calendar conversion builds it: from its start, with its times.
void Recurring(ItemInput& in, int32_t type, int32_t interval, int32_t count, OleDate until = OleDate())
{
    AppointmentSaveDetails& a = in.appointment;
    a.m_bRecurring = 1;
    static const int32_t kFrequency[] = {1, 2, 3, 3, 0, 4, 4}; // by type
    a.m_nFrequency = kFrequency[type];
    RecurrencePattern& p = a.m_pattern;
    p.RecurrenceType = type;
    p.Interval = interval;
    p.Occurrences = count;
    p.PatternStartDate = a.m_dtStart;
    p.PatternEndDate = until;
    p.StartTime = a.m_dtStart;
    p.EndTime = a.m_dtEnd;
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"Einzeltermin Köln",
         Kind::Appointment,
         [](ItemInput& in)
         {
             Appointment(in, OleDate::FromLocal(2024, 3, 4, 9, 30), OleDate::FromLocal(2024, 3, 4, 10, 45));
             in.appointment.m_strLocation = "Dom, Köln";
             in.appointment.m_nBusyStatus = 0;
             in.appointment.m_nReminder = 1;
             in.appointment.m_nReminderMinutes = 15;
             in.context.m_strKeywords = "Arbeit;Grüße";
             in.context.m_strBody = "Tagesordnung: Über alles";
         },
         "SUMMARY:Einzeltermin Köln",
         {"DTSTART;VALUE=DATE-TIME:20240304T083000Z", "DTEND;VALUE=DATE-TIME:20240304T094500Z",
          "LOCATION:Dom\\, Köln", "DESCRIPTION:Tagesordnung: Über alles", "STATUS:CONFIRMED",
          "TRIGGER:-PT15M"},
         {"Start time: Mar 04, 2024 08:30:00.000000000 UTC", "End time: Mar 04, 2024 09:45:00.000000000 UTC",
          "Duration: 75 minutes", "Location: Dom, Köln", "Is a reminder: yes",
          "Reminder time: Mar 04, 2024 08:30:00.000000000 UTC", "Busy status: 0x00000002"},
         {"categories=Arbeit,Grüße"}},
        {"Ganztägig mit Anhang",
         Kind::Appointment,
         [](ItemInput& in)
         {
             Appointment(in, OleDate::FromLocal(2024, 7, 1), OleDate::FromLocal(2024, 7, 2));
             in.appointment.m_bAllDay = 1;
             in.appointment.m_bPrivate = 1;
             in.appointment.m_nReminder = 0;
             in.attachments = {{"Plän.txt", "Inhalt des Anhangs"}, {"b.bin", std::string("\0\1\2", 3)}};
         },
         "SUMMARY:Ganztägig mit Anhang",
         {"DTSTART;VALUE=DATE-TIME:20240630T220000Z", "DTEND;VALUE=DATE-TIME:20240701T220000Z"},
         {"Start time: Jun 30, 2024 22:00:00.000000000 UTC", "Duration: 1440 minutes", "Is private: yes",
          "Flags: 0x00000010 (Unread, Has attachments)"},
         {},
         {{"1_Plän.txt", "Inhalt des Anhangs"}, {"2_b.bin", std::string("\0\1\2", 3)}}},
        {"Täglich dreimal",
         Kind::Appointment,
         [](ItemInput& in)
         {
             Appointment(in, OleDate::FromLocal(2024, 1, 8, 9), OleDate::FromLocal(2024, 1, 8, 9, 30));
             Recurring(in, RecurrencePattern::olRecursDaily, 2, 3);
         },
         "SUMMARY:Täglich dreimal",
         {"DTSTART;VALUE=DATE-TIME:20240108T080000Z", "RRULE:FREQ=DAILY;COUNT=3;INTERVAL=2"},
         {"First effective time: Jan 08, 2024 00:00:00.000000000 UTC",
          "Last effective time: Jan 12, 2024 00:00:00.000000000 UTC"},
         {"recurrence=FREQ=DAILY;INTERVAL=2;COUNT=3;START=20240108"}},
        {"Wöchentlich bis März",
         Kind::Appointment,
         [](ItemInput& in)
         {
             Appointment(in, OleDate::FromLocal(2024, 3, 5, 18), OleDate::FromLocal(2024, 3, 5, 19));
             Recurring(in, RecurrencePattern::olRecursWeekly, 1, 0, OleDate::FromLocal(2024, 3, 21, 23, 59));
             in.appointment.m_pattern.DayOfWeekMask = 4 | 16; // Tuesday, Thursday
         },
         "SUMMARY:Wöchentlich bis März",
         // readpst gives the end as the count of occurrences up to it.
         {"RRULE:FREQ=WEEKLY;COUNT=6;BYDAY=TU;TH"},
         {"Last effective time: Mar 21, 2024 00:00:00.000000000 UTC"},
         {"recurrence=FREQ=WEEKLY;INTERVAL=1;BYDAY=TU,TH;UNTIL=20240321;START=20240305"}},
        {"Quartalsweise ohne Ende",
         Kind::Appointment,
         [](ItemInput& in)
         {
             Appointment(in, OleDate::FromLocal(2024, 1, 15, 10), OleDate::FromLocal(2024, 1, 15, 11));
             Recurring(in, RecurrencePattern::olRecursMonthly, 3, 0);
         },
         "SUMMARY:Quartalsweise ohne Ende",
         {"RRULE:FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15"},
         {"Last effective time: Aug 31, 4500 23:59:00.000000000 UTC"},
         {"recurrence=FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15;START=20240115"}},
        {"Jährlich viermal",
         Kind::Appointment,
         [](ItemInput& in)
         {
             Appointment(in, OleDate::FromLocal(2024, 6, 10, 12), OleDate::FromLocal(2024, 6, 10, 13));
             Recurring(in, RecurrencePattern::olRecursYearly, 1, 4);
         },
         "SUMMARY:Jährlich viermal",
         {"DTSTART;VALUE=DATE-TIME:20240610T100000Z", "RRULE:FREQ=YEARLY;COUNT=4;BYMONTHDAY=10;BYMONTH=6"},
         {"Last effective time: Jun 10, 2027 00:00:00.000000000 UTC"},
         {"recurrence=FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=10;COUNT=4;START=20240610"}},
        {"Vorstand am zweiten Dienstag",
         Kind::Appointment,
         [](ItemInput& in)
         {
             Appointment(in, OleDate::FromLocal(2024, 1, 9, 18), OleDate::FromLocal(2024, 1, 9, 19));
             Recurring(in, RecurrencePattern::olRecursMonthNth, 1, 6);
             in.appointment.m_pattern.DayOfWeekMask = 4; // Tuesday
             in.appointment.m_pattern.Instance = 2;
         },
         "SUMMARY:Vorstand am zweiten Dienstag",
         {"DTSTART;VALUE=DATE-TIME:20240109T170000Z", "RRULE:FREQ=MONTHLY;COUNT=6;BYSETPOS=2;BYDAY=TU"},
         {"Last effective time: Jun 11, 2024 00:00:00.000000000 UTC"},
         {"recurrence=FREQ=MONTHLY;INTERVAL=1;BYDAY=2TU;COUNT=6;START=20240109"}},
        {"Erntedank",
         Kind::Appointment,
         [](ItemInput& in)
         {
             Appointment(in, OleDate::FromLocal(2024, 10, 6, 10), OleDate::FromLocal(2024, 10, 6, 12));
             Recurring(in, RecurrencePattern::olRecursYearNth, 1, 0, OleDate::FromLocal(2030, 12, 31));
             in.appointment.m_pattern.DayOfWeekMask = 1; // Sunday
             in.appointment.m_pattern.Instance = 1;
             in.appointment.m_pattern.MonthOfYear = 10;
         },
         "SUMMARY:Erntedank",
         // readpst gives the end as the count of occurrences up to it, and the month from FirstDateTime.
         {"RRULE:FREQ=YEARLY;COUNT=7;BYMONTH=10;BYSETPOS=1;BYDAY=SU"},
         {"Last effective time: Oct 06, 2030 00:00:00.000000000 UTC"},
         {"recurrence=FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=10;UNTIL=20301006;START=20241006"}},
        {"Monatsabschluss",
         Kind::Task,
         [](ItemInput& in)
         {
             TaskSaveDetails& t = in.task;
             t.m_dtStart = OleDate::FromLocal(2024, 1, 31);
             t.m_bRecurring = 1;
             t.m_nFrequency = 3;
             t.m_pattern.RecurrenceType = RecurrencePattern::olRecursMonthNth;
             t.m_pattern.PatternStartDate = t.m_dtStart;
             t.m_pattern.Occurrences = 3;
             t.m_pattern.DayOfWeekMask = 2 | 4 | 8 | 16 | 32; // the last weekday
             t.m_pattern.Instance = 5;
         },
         "",
         {},
         {},
         {"recurrence=FREQ=MONTHLY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=3;START=20240131"}},
        {"Miete zahlen",
         Kind::Task,
         [](ItemInput& in)
         {
             TaskSaveDetails& t = in.task;
             t.m_nStatus = 2;
             t.m_dtStart = OleDate::FromLocal(2024, 4, 1, 8); // the task dates are UTC
             t.m_dtDue = OleDate::FromLocal(2024, 5, 1, 12);
             t.m_dtCompleted = OleDate::FromLocal(2024, 4, 2, 8);
             t.m_nReminder = 1;
             t.m_dtReminder = OleDate::FromLocal(2024, 4, 30, 9); // local
             t.m_nPriority = 2;
             t.m_bRecurring = 1;
             t.m_nFrequency = 3;
             t.m_pattern.RecurrenceType = RecurrencePattern::olRecursMonthly;
             t.m_pattern.Occurrences = 6;
             t.m_pattern.PatternStartDate = OleDate::FromLocal(2024, 5, 1);
             in.context.m_strKeywords = "Geld";
             in.notes = "Überweisung an Frau Ørsted";
         },
         "",
         {},
         {"Start date: Apr 01, 2024 08:00:00.000000000 UTC", "Due date: May 01, 2024 12:00:00.000000000 UTC",
          "Status: 0x00000002", "Percentage complete: 1", "Is complete: yes", "Importance: High",
          "Is a reminder: yes", "Reminder time: Apr 30, 2024 07:00:00.000000000 UTC",
          "Überweisung an Frau Ørsted"},
         {"categories=Geld", "recurrence=FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=1;COUNT=6;START=20240501"}},
        {"Steuer vorbereiten",
         Kind::Task,
         [](ItemInput& in)
         {
             in.task.m_nStatus = 1;
             in.task.m_nPercentComplete = 40;
             in.task.m_nPriority = 4;
         },
         "",
         {},
         {"Status: 0x00000001", "Percentage complete: 4.000000e-01", "Importance: Low"},
         {}},
        {"Zoë Ørsted",
         Kind::Contact,
         [](ItemInput& in)
         {
             ContactSaveDetails& c = in.contact;
             c.m_strDisplayName = "Zoë Ørsted";
             c.m_strFirstName = "Zoë";
             c.m_strMiddleName = "Maria";
             c.m_strLastName = "Ørsted";
             c.m_strPrefix = "Dr.";
             c.m_strSuffix = "0";
             c.m_strNickname = "Zo";
             c.m_strEmail1 = "zoe@example.org";
             c.m_strEmail2 = "zoe.o@example.net";
             c.m_strEmail3 = "z@example.com";
             c.m_strHomePhone = "+49 30 1234";
             c.m_strMobilePhone = "+49 170 5555";
             c.m_strWorkPhone = "+49 221 100";
             c.m_strBusinessFax = "+49 221 101";
             c.m_strPager = "0800 PAGER";
             c.m_strHomeStreet = "Hauptstraße 1";
             c.m_strHomeCity = "Berlin";
             c.m_strHomePostalCode = "10115";
             c.m_strHomeCountry = "Deutschland";
             c.m_strBusinessStreet = "Domplatz 2";
             c.m_strBusinessCity = "Köln";
             c.m_strBusinessState = "NRW";
             c.m_strBusinessPostalCode = "50667";
             c.m_strOtherCity = "Paris";
             c.m_strJobTitle = "Chefin";
             c.m_strCompany = "Ørsted & Söhne";
             c.m_strDepartment = "Forschung";
             c.m_dtBirthday = OleDate::FromLocal(1980, 12, 31);
             in.context.m_strBody = "Kennt alle";
         },
         "FN:Zoë Ørsted",
         {"N:Ørsted;Zoë;Maria;Dr.;", "NICKNAME:Zo", "EMAIL:zoe@example.org", "EMAIL:zoe.o@example.net",
          "EMAIL:z@example.com", "BDAY:1980-12-30T23:00:00Z",
          "ADR;TYPE=home:;;Hauptstraße 1;Berlin;;10115;Deutschland",
          "ADR;TYPE=work:;;Domplatz 2;Köln;NRW;50667;", "ADR;TYPE=postal:;;;Paris;;;",
          "TEL;TYPE=home,voice:+49 30 1234", "TEL;TYPE=cell,voice:+49 170 5555",
          "TEL;TYPE=work,voice:+49 221 100", "TEL;TYPE=work,fax:+49 221 101", "TEL;TYPE=pager:0800 PAGER",
          "TITLE:Chefin", "ORG:Ørsted & Söhne", "NOTE:Kennt alle"},
         {"File under: Zoë Ørsted", "Given name: Zoë", "Surname: Ørsted", "Title: Dr.",
          "Email address 1: zoe@example.org", "Email address 2: zoe.o@example.net",
          "Email address 3: z@example.com", "Home phone number: +49 30 1234",
          "Mobile phone number: +49 170 5555", "Business phone number 1: +49 221 100",
          "Business fax number: +49 221 101", "Company name: Ørsted & Söhne", "Job title: Chefin",
          "Department name: Forschung", "Locality: Köln"},
         {}},
        {"Freunde & Familie",
         Kind::List,
         [](ItemInput& in)
         {
             in.members = {{"Ann Lee", "ann@example.org", ""},
                           {"Björn Ü", "bjoern@example.org", ""},
                           {"", "x@y.z", ""}};
         },
         "",
         {},
         {"Name: Freunde & Familie", "Display name: Freunde & Familie"},
         {"member=Ann Lee <ann@example.org> SMTP", "member=Björn Ü <bjoern@example.org> SMTP",
          "member=x@y.z <x@y.z> SMTP"}},
    };
    return cases;
}

bool HasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

class ItemsRoundTripTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* tz = std::getenv("TZ");
        s_savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        s_dir = new TempDir;
        WritePst(*s_dir / "items.pst");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        if (s_savedTz)
            setenv("TZ", s_savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Every case through the program's writers into one PST.
    static void WritePst(const fs::path& pst)
    {
        ConversionState state;
        state.m_output.m_nOutputType = kOutputPst;
        save::RecordingFrame frame;
        CSavetoAll saver(state, frame, frame.tree, DefaultSaveOperations(state, frame));
        auto store = OpenPstStore(pst, "");
        IMessageFolder* root = store->RootFolder();
        IMessageFolder* calendar = root->AddSubfolder("Kalender", "IPF.Appointment");
        IMessageFolder* tasks = root->AddSubfolder("Aufgaben", "IPF.Task");
        IMessageFolder* contacts = root->AddSubfolder("Kontakte", "IPF.Contact");
        int n = 0;
        for (const Case& c : Cases())
        {
            ItemInput in;
            in.context.m_strSubject = c.subject;
            c.fill(in);
            ItemSaveRequest request;
            request.m_pContext = &in.context;
            switch (c.kind)
            {
            case Kind::Appointment:
                request.m_pAppointment = &in.appointment;
                for (const auto& [name, content] : in.attachments)
                {
                    const fs::path file = s_dir->Path() / ("attachment" + std::to_string(++n));
                    std::ofstream(file, std::ios::binary) << content;
                    request.m_arrAttachments.push_back({name, file.string()});
                }
                saver.SaveAppointmentItems(*calendar, request);
                break;
            case Kind::Task:
                request.m_pTask = &in.task;
                in.context.m_strBody = in.notes;
                saver.SaveTaskItems(*tasks, request);
                break;
            case Kind::Contact:
                request.m_pContact = &in.contact;
                CPreviewContactWriter().SaveContact(*contacts, request, state.m_outcome.m_saveOutcome);
                break;
            case Kind::List:
                CPreviewContactWriter().SaveDistributionList(*contacts, request, in.members,
                                                             state.m_outcome.m_saveOutcome);
                break;
            }
        }
        store->LogOff();
        for (const SaveOutcomeLine& line : state.m_outcome.m_saveOutcome.arrLines)
            s_failures.push_back(SaveOutcomeLogLine(line));
        s_saved = state.m_outcome.m_saveOutcome.nSaved;
    }

    static inline TempDir* s_dir = nullptr;
    static inline std::optional<std::string> s_savedTz;
    static inline std::vector<std::string> s_failures;
    static inline int64_t s_saved = 0;
};

TEST_F(ItemsRoundTripTest, EveryItemComesBackThroughEachReader)
{
    EXPECT_TRUE(s_failures.empty()) << s_failures.front();
    EXPECT_EQ(s_saved, int64_t(Cases().size()));
    const fs::path pst = *s_dir / "items.pst";

    // readpst: one iCalendar file per calendar folder, one vCard file per contacts folder.
    const fs::path readpstOut = *s_dir / "readpst";
    fs::create_directories(readpstOut);
    const CommandResult readpst = RunCommand("readpst -r -8 -o " + Quote(readpstOut) + " " + Quote(pst));
    ASSERT_EQ(readpst.status, 0) << readpst.output;
    std::string calendarText, contactText;
    for (const fs::path& f : FilesUnder(readpstOut, [](const fs::path&) { return true; }))
        (f.filename() == "calendar" ? calendarText : contactText) += ReadFileText(f);
    const std::vector<std::string> events = TextBlocks(calendarText, "BEGIN:VEVENT");
    const std::vector<std::string> cards = TextBlocks(contactText, "BEGIN:VCARD");

    // pffexport: one text file per item.
    const CommandResult export_ =
        RunCommand("cd " + Quote(s_dir->Path()) + " && pffexport -q -m all -f all -t export " + Quote(pst));
    ASSERT_EQ(export_.status, 0) << export_.output;
    std::map<std::string, fs::path> exported; // subject -> the item's text file
    for (const fs::path& f : FilesUnder(*s_dir / "export.export",
                                        [](const fs::path& p)
                                        {
                                            const std::string n = p.filename().string();
                                            return n == "Appointment.txt" || n == "Task.txt" ||
                                                   n == "Contact.txt" || n == "DistributionList.txt";
                                        }))
    {
        const std::string text = FoldTabs(ReadFileText(f));
        const size_t at = text.find("\nSubject: ");
        if (at != std::string::npos)
            exported[text.substr(at + 10, text.find('\n', at + 10) - at - 10)] = f;
    }

    const CommandResult facts = RunCommand("/usr/bin/python3 " + Quote(kFacts) + " " + Quote(pst));
    ASSERT_EQ(facts.status, 0) << facts.output;

    std::multiset<std::string> extracted; // the subjects pst-extractor read
    for (const std::string& line : ReadWithPstExtractor(pst))
    {
        const size_t tab = line.find('\t');
        extracted.insert(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }

    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.subject);
        if (!c.readpstKey.empty())
        {
            const std::vector<std::string>& blocks = c.kind == Kind::Contact ? cards : events;
            const std::string* block = nullptr;
            for (const std::string& b : blocks)
                if (HasLine(b, c.readpstKey))
                    block = &b;
            ASSERT_NE(block, nullptr) << "readpst lost the item:\n" << calendarText << contactText;
            for (const std::string& line : c.readpst)
                EXPECT_TRUE(HasLine(*block, line)) << line << "\nin\n" << *block;
        }
        EXPECT_EQ(extracted.count(c.subject), 1u) << "pst-extractor";
        ASSERT_TRUE(exported.count(c.subject)) << "pffexport lost the item";
        const std::string text = FoldTabs(ReadFileText(exported[c.subject]));
        for (const std::string& line : c.pffexport)
            EXPECT_TRUE(HasLine(text, line)) << line << "\nin\n" << text;
        for (const auto& [name, content] : c.attachments)
            EXPECT_EQ(ReadFileText(exported[c.subject].parent_path() / "Attachments" / name), content)
                << name;
        for (const std::string& fact : c.facts)
            EXPECT_TRUE(HasLine(facts.output, c.subject + std::string("\t") + fact)) << fact << "\nin\n"
                                                                                     << facts.output;
    }
}

} // namespace
} // namespace velquin::test
