// The block a calendar or task saver hands to the item writers for one item, all of the item: the common
// part (subject, sender, body, received date, categories), the description of its kind with its
// recurrence pattern, and an appointment's attachment files. Builders fill what they know; a zero or
// empty field is not written.
#pragma once

#include "platform/OleDate.h"
#include "records/ItemRepair.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velquin
{

// The recurrence of an appointment or task as Outlook keeps it and the store writes it ([MS-OXOCAL]
// 2.2.1.44.1): the calendar conversion builds it from a rule, and the store's recurrence writer
// (CRdoRecurrencePattern) turns it into the pattern structure, or, when it cannot, writes nothing, so that
// an item never says it recurs without its pattern.
struct RecurrencePattern
{
    // Outlook's recurrence types.
    enum : int32_t
    {
        olRecursDaily = 0,
        olRecursWeekly = 1,
        olRecursMonthly = 2,
        olRecursMonthNth = 3,
        olRecursYearly = 5,
        olRecursYearNth = 6,
    };
    // Day bits of DayOfWeekMask, as [MS-OXOCAL] and Outlook number them.
    enum : int32_t
    {
        olSunday = 1,
        olMonday = 2,
        olTuesday = 4,
        olWednesday = 8,
        olThursday = 16,
        olFriday = 32,
        olSaturday = 64,
    };

    int32_t RecurrenceType = olRecursDaily;
    OleDate PatternStartDate;  // local; its date is the first day the series may occur
    OleDate PatternEndDate;    // local; the zero date or an invalid one means no end date
    int32_t Interval = 1;      // days, weeks, months or years between occurrences
    int32_t Occurrences = 0;   // > 0: the series ends after that many occurrences (wins over the end date)
    int32_t DayOfWeekMask = 0; // weekly and "nth": the days; 0 takes the weekday of the pattern start
    int32_t DayOfMonth = 0;    // monthly and yearly: 0 takes the day of the pattern start
    int32_t MonthOfYear = 0;   // yearly and year-nth: 0 takes the month of the pattern start
    // Month-nth and year-nth: which of the mask's days in the month, 1..4, or 5 for the last one; 0 takes
    // the place of the pattern start's day among its weekdays.
    int32_t Instance = 0;
    // Days (local) whose occurrence is taken out of the series; days that are no occurrence are left out
    // of what is written.
    std::vector<OleDate> DeletedInstanceDates;
    // Appointments: the first occurrence's start and end, which give the time of day and duration.
    OleDate StartTime;
    OleDate EndTime;
};

struct SaveItemContext
{
    std::string m_strSubject;
    std::string m_strSender; // the sender or organizer name
    std::string m_strBody;   // plain text: no character of it is taken for markup
    std::string m_strAttendees;
    std::string m_strKeywords; // categories separated by ";"
    OleDate m_dtReceived;
};

// An appointment. Dates are local times; the zero date means "none".
struct AppointmentSaveDetails
{
    OleDate m_dtEnd;
    std::string m_strLocation;
    OleDate m_dtStart;
    int32_t m_nBusyStatus = -1; // 0 busy, 1 free, 2 tentative, 3 or more out of office; negative: none
    int32_t m_nColor = 0;
    int32_t m_bAllDay = 0;
    int32_t m_nReminderMinutes = 0;
    int32_t m_nReminder = -1; // > 0 on, 0 off, negative untouched
    int32_t m_bOnlineMeeting = 0;
    int32_t m_nOnlineMeetingType = -1; // 0 or 1
    std::string m_strOrganizerAlias;
    std::string m_strDirectory;
    int32_t m_bPrivate = 0;
    std::string m_strNetShowUrl;
    int32_t m_bRecurring = 0;
    int32_t m_nFrequency = 0; // 1 daily, 2 weekly, 3 monthly, 4 yearly, 0 none
    // The series, built whole by the calendar conversion: the pattern start and end (m_dtPatternStart,
    // m_dtPatternEnd), interval and count (m_strInterval, m_strOccurrences, as numbers), the weekdays with
    // their place in the month and the month, the local days taken out of it, the first occurrence's times.
    RecurrencePattern m_pattern;
    std::optional<ItemRepair> m_recurrenceRepair; // the source's rule that no series could keep (the item
                                                  // is then saved alone); none: the rule is kept
    std::vector<ItemRepair> m_arrRepairNotes;     // what else of the source's event the item does not hold
};

// A task. Status codes are Outlook's: 0 not started, 1 in progress, 2 complete, 3 waiting on someone
// else, 4 deferred. The due, start and completion dates are UTC; the reminder date is local.
struct TaskSaveDetails
{
    int32_t m_nStatus = 0;
    std::string m_strTextValue;
    OleDate m_dtDue;
    OleDate m_dtStart;
    OleDate m_dtCompleted;
    OleDate m_dtReminder;
    int32_t m_nReminder = 0;
    int32_t m_nPercentComplete = 0;
    int32_t m_nPriority = 0; // 2 high, 4 low; others are not written
    int32_t m_bRecurring = 0;
    int32_t m_nFrequency = 0;    // 1 daily, 2 weekly, 3 monthly, 4 yearly
    RecurrencePattern m_pattern; // as in AppointmentSaveDetails, without deleted days and occurrence times
    std::optional<ItemRepair> m_recurrenceRepair;
    std::vector<ItemRepair> m_arrRepairNotes; // what else of the source's task the item does not hold
};

// The property set of one contact, as the contact savers fill it for CPreviewContactWriter::SaveContact. Only
// the fields some saver fills are here; an empty text or an invalid or zero date is not written.
struct ContactSaveDetails
{
    OleDate m_dtBirthday;
    OleDate m_dtAnniversary;
    std::string m_strAccount;
    std::string m_strCallbackPhone;
    std::string m_strLocation;
    std::string m_strWorkAddress; // business street as one text
    std::string m_strBusinessCity;
    std::string m_strBusinessCountry;
    std::string m_strBusinessFax;
    std::string m_strBusinessWebsite;
    std::string m_strHomeWebsite;       // the personal home page
    std::string m_strWorkPhone;         // the business telephone
    std::string m_strBusinessTelephone; // the second business telephone
    std::string m_strBusinessPoBox;
    std::string m_strBusinessPostalCode;
    std::string m_strBusinessState;
    std::string m_strBusinessStreet;
    std::string m_strCompany;
    std::string m_strEmail1DisplayName; // display name of the first e-mail address
    std::string m_strEmail2DisplayName; // display name of the second e-mail address
    std::string m_strEmail1;
    std::string m_strEmail2;
    std::string m_strEmail3;
    std::string m_strWebPage;
    std::string m_strChildren;
    std::string m_strDepartment;
    std::string m_strFirstName;
    std::string m_strDisplayName; // what the contact is filed as
    std::string m_strFullName;
    std::string m_strHomeAddress; // home street as one text
    std::string m_strHomeCity;
    std::string m_strHomeCountry;
    std::string m_strHomeFax;
    std::string m_strHomePhone;
    std::string m_strHomePhone2;
    std::string m_strHomePoBox;
    std::string m_strHomePostalCode;
    std::string m_strHomeState;
    std::string m_strHomeStreet;
    std::string m_strJobTitle;
    std::string m_strProfession; // a card's role
    std::string m_strImAddress;  // instant messaging address
    std::string m_strManagerName;
    std::string m_strMiddleName;
    std::string m_strMobilePhone;
    std::string m_strNickname;
    std::string m_strPostalAddress; // the other address's street, or a whole postal address as one text
    std::string m_strOtherCity;
    std::string m_strOtherCountry;
    std::string m_strPhone; // the other telephone
    std::string m_strOtherPoBox;
    std::string m_strOtherPostalCode;
    std::string m_strOtherState;
    std::string m_strExtra1; // other address: street
    std::string m_strFax;
    std::string m_strPager;
    std::string m_strReferredBy;
    std::string m_strPrimaryPhone;
    std::string m_strSpouse;
    std::string m_strSuffix;
    std::string m_strExtra2; // a text of the Google contacts reader that no contact property holds
    std::string m_strCustom1;
    std::string m_strCustom2;
    std::string m_strCustom3;
    std::string m_strCustom4;
    std::string m_strPhoneticFirstName;
    std::string m_strPhoneticLastName;
    std::string m_strLastName;
    std::string m_strPrefix;
    std::string m_strPicture;                 // the contact's picture, an image's bytes; empty: none
    std::vector<ItemRepair> m_arrRepairNotes; // what of the card the contact does not hold
};

// One member of a distribution list: display name, e-mail address and a text no writer reads.
struct DIST_List
{
    std::string m_strName;
    std::string m_strAddress;
    std::string m_strExtra;
};

// An attachment of the appointment being saved: the name it is stored under and the file to attach.
struct AttachmentBasicInfo
{
    std::string strName;
    std::string strPath;
};

struct ItemSaveRequest
{
    SaveItemContext* m_pContext = nullptr;
    ContactSaveDetails* m_pContact = nullptr;
    AppointmentSaveDetails* m_pAppointment = nullptr;
    TaskSaveDetails* m_pTask = nullptr;
    int32_t m_nItemKind = 0;
    int32_t m_nMessageFlags = 0;
    // An appointment's attachments, in order. The writer attaches each file and deletes those in the
    // program's own work folder (downloads, shortcuts it wrote); the others are the user's.
    std::vector<AttachmentBasicInfo> m_arrAttachments;
};

} // namespace velquin
