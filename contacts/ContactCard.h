// The address-book model of the Thunderbird family: one card, one mailing list and what reading a book
// gave. The Mork reader (its records MorkContactRecord and MorkListRecord) and the abook.sqlite reader
// with its vCards (SqliteContactRecord, SqliteListRecord) both produce these, so that the contacts view
// and the contact savers have one mapping each instead of one per format.
#pragma once

#include "platform/OleDate.h"
#include "records/ItemRepair.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velquin
{

// The fields a card can carry. Each has one Outlook contact field to go to; what has none is collected
// in MoreDetails, one line per value, so that nothing a book holds is dropped on the way.
enum class CardField : uint8_t
{
    DisplayName,
    FirstName,
    LastName,
    MiddleName,
    Prefix,
    Suffix,
    NickName,
    PhoneticFirstName,
    PhoneticLastName,
    Spouse,
    Company,
    Department,
    JobTitle,
    Role,
    Email1,
    Email2,
    Email3,
    WorkPhone,
    WorkPhone2,
    HomePhone,
    HomePhone2,
    MobilePhone,
    Pager,
    MainPhone,
    OtherPhone,
    WorkFax,
    HomeFax,
    Fax, // a fax number that says neither home nor work
    WorkStreet,
    WorkCity,
    WorkState,
    WorkPostalCode,
    WorkCountry,
    WorkPoBox,
    HomeStreet,
    HomeCity,
    HomeState,
    HomePostalCode,
    HomeCountry,
    HomePoBox,
    OtherStreet,
    OtherCity,
    OtherState,
    OtherPostalCode,
    OtherCountry,
    OtherPoBox,
    WebPage,
    WorkWebPage,
    HomeWebPage,
    Birthday,    // as the book writes it: "1980-12-31", "19801231", "--12-31" (no year)
    Anniversary, // the same forms
    Notes,
    Custom1,
    Custom2,
    Custom3,
    Custom4,
    IMAddress,
    Manager,
    ReferredBy,
    Children,
    TimeZone,
    MoreDetails, // values without a field of their own, "label: value" one a line
    Count
};

// The field's name as it stands in the enum ("Email1"), for logs and tests.
const char* CardFieldName(CardField field);

// One contact card. Only the fields that hold text are stored: a book of 100,000 cards with a handful
// of fields each stays small.
class ContactCard
{
public:
    // The field's text; empty when the card has none.
    const std::string& Get(CardField field) const;
    // Sets the field; an empty text removes it.
    void Set(CardField field, std::string text);
    // Sets the field only when it is empty; false (and nothing changed) when it holds text already.
    bool SetIfEmpty(CardField field, std::string text);
    // Adds one "label: value" line to MoreDetails.
    void AddMoreDetail(const std::string& label, const std::string& value);
    bool Empty() const { return m_fields.empty(); }
    // Room for that many fields, so a reader that knows its card's size sets them without regrowing.
    void Reserve(size_t fields) { m_fields.reserve(fields); }
    // Gives back the room its fields and texts hold beyond what they use.
    void ShrinkToFit();
    // The fields that hold text, in the order they were first set.
    const std::vector<std::pair<CardField, std::string>>& Fields() const { return m_fields; }

    // The name a person would know the card by: the display name, else first and last name, else the
    // company, else its first e-mail address; empty when the card has none of them.
    std::string Title() const;

    // The contact's picture: the bytes of an image (JPEG as a rule); empty when the card has none. A
    // first picture is kept; a further one is left out and named (LeftOut).
    const std::string& Picture() const { return m_strPicture; }
    void SetPicture(std::string bytes);
    // What of the card no contact holds, each a repair note the save names (PhotoLeftOut). A note
    // without detail is none.
    const std::vector<ItemRepair>& LeftOut() const { return m_arrLeftOut; }
    void AddLeftOut(ItemRepair note);

private:
    std::vector<std::pair<CardField, std::string>> m_fields;
    std::string m_strPicture;
    std::vector<ItemRepair> m_arrLeftOut;
};

// One mailing list: its texts and its members, each the position of a card in the book's cards.
struct ContactList
{
    std::string strName;
    std::string strNickName;
    std::string strDescription;
    std::vector<uint32_t> arrMembers;
};

// Something a reader met that the user must hear of: a named code, where in the file, what was found.
// bLoss says that content may be missing from what was read (a truncated book); otherwise the reader
// read everything and repaired what it says. An issue of one card (nCard its position in the book's
// cards) is a repair of that card: the card is saved with it named; so is an issue of one list (nList,
// its position in the book's lists), such as members that name no card. nItems is how many cards an
// issue of the book stands for when it lost them (at least 1).
struct ContactReadIssue
{
    RepairCode code = RepairCode::NotUtf8;
    uint64_t nOffset = 0;
    std::string strDetail;
    bool bLoss = true;
    int64_t nCard = -1;
    int64_t nItems = 1;
    // How often the kind occurred in the file, and where after nOffset (the first few places): a file
    // with the same fault in every field gives one issue, not one per field.
    uint64_t nCount = 1;
    std::vector<uint64_t> arrMorePlaces = {};
    int64_t nList = -1;

    // An issue of the book as a whole, neither of one card nor of one list.
    bool OfBook() const { return nCard < 0 && nList < 0; }
    // "CardNotEnded at byte 120: the text ends inside the card"; one of several occurrences reads
    // "NotUtf8 5000 times, first at bytes 120, 300, 512: bytes that are no UTF-8 replaced by U+FFFD".
    std::string Text() const;
    // The issue as a repair of its card or list, with its count and places.
    ItemRepair Repair() const { return {code, strDetail, nOffset, nCount, arrMorePlaces}; }
};

// Adds issue to issues, or counts it with the issue of the book of the same code and loss already there
// (CountRepairAgain: its first detail and the first kRepairPlacesKept places kept): repairs of one kind
// in one file are one record. nCount and nItems of issue are added, so counted issues merge too. An issue
// of one card (nCard set) is always added as it is, to be named with its card; one of a list merges only
// with the same kind of issue of that list.
void AddContactReadIssue(std::vector<ContactReadIssue>& issues, ContactReadIssue issue);
// Adds an issue of one list (nList set), or counts it with the last issue when that is the same kind of
// issue of the same list: a reader meets a list's issues one after another, so a list of 100,000 members
// that name no card gives one issue, in time linear in them.
void AddListIssue(std::vector<ContactReadIssue>& issues, ContactReadIssue issue);

// What reading one address book gave: its cards and lists in book order, and the issues met. strError
// is set when the book could not be read at all (then cards and lists are empty).
struct AddressBookContents
{
    std::vector<ContactCard> arrCards;
    std::vector<ContactList> arrLists;
    std::vector<ContactReadIssue> arrIssues;
    std::string strError;
};

// The year a date without one is given: Outlook has no birthday without a year, and this is the year
// address books use for "unknown" (a leap year, so that 29 February is kept).
constexpr int kYearUnknown = 1604;

// A card's date text as a date at local midnight: "YYYY-MM-DD" or "YYYYMMDD", with or without a time
// part after "T" (which is ignored); "--MM-DD" or "--MMDD" (no year) as that day in kYearUnknown. A year
// 0 or an impossible day gives an invalid date.
OleDate ParseContactDate(std::string_view text);

// The date text of a day, month and year kept apart (Mork and the older abook.sqlite cards):
// "YYYY-MM-DD", or "--MM-DD" without a year; empty when day or month is missing.
std::string ComposeContactDate(std::string_view year, std::string_view month, std::string_view day);

// Text that is UTF-8 stays; other bytes are read as Windows-1252. Sets repaired when that was needed.
std::string ContactTextToUtf8(std::string_view bytes, bool* repaired = nullptr);

} // namespace velquin
