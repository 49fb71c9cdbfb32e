// Contact and distribution-list properties of [MS-OXOCNTC] on our item model.
#include "mapi/ContactItem.h"

#include "platform/CRdoError.h"
#include "platform/Crc32.h"
#include "platform/LittleEndian.h"
#include "platform/TextConv.h"

#include <array>
#include <cmath>

namespace velquin
{
namespace
{

MapiNamedProperty Address(uint32_t lid)
{
    return MapiNamedProperty::ById(*MapiGuid::Parse(PSETID_Address), lid);
}

// Where a field goes: a fixed tag, a PSETID_Address LID, or both (0 where none).
struct FieldTarget
{
    ContactField field;
    uint32_t tag;
    uint32_t lid;
};

constexpr uint32_t Text(uint16_t id)
{
    return PROP_TAG(PT_UNICODE, id);
}

// The postal addresses: parts in the order street, city, state, postal code, country, post office box.
// The business parts are the LIDs of [MS-OXOCNTC] 2.2.1.3.2; home and other have fixed tags.
const std::array<uint32_t, 6> kWorkLids = {0x8045, 0x8046, 0x8047, 0x8048, 0x8049, 0x804A};
const std::array<uint32_t, 6> kHomeTags = {Text(0x3A5D), Text(0x3A59), Text(0x3A5C),
                                           Text(0x3A5B), Text(0x3A5A), Text(0x3A5E)};
const std::array<uint32_t, 6> kOtherTags = {Text(0x3A63), Text(0x3A5F), Text(0x3A62),
                                            Text(0x3A61), Text(0x3A60), Text(0x3A64)};
// The mailing address: a copy of whichever address is chosen (PidLidPostalAddressId).
const std::array<uint32_t, 6> kMailingTags = {Text(0x3A29), Text(0x3A27), Text(0x3A28),
                                              Text(0x3A2A), Text(0x3A26), Text(0x3A2B)};

constexpr FieldTarget kTargets[] = {
    {ContactField::FileAs, 0, 0x8005},
    {ContactField::FullName, Text(0x3001), 0},
    {ContactField::FirstName, Text(0x3A06), 0},
    {ContactField::MiddleName, Text(0x3A44), 0},
    {ContactField::LastName, Text(0x3A11), 0},
    {ContactField::Title, Text(0x3A45), 0},
    {ContactField::Suffix, Text(0x3A05), 0},
    {ContactField::NickName, Text(0x3A4F), 0},
    {ContactField::CompanyName, Text(0x3A16), 0},
    {ContactField::JobTitle, Text(0x3A17), 0},
    {ContactField::Department, Text(0x3A18), 0},
    {ContactField::ManagerName, Text(0x3A4E), 0},
    {ContactField::Spouse, Text(0x3A48), 0},
    {ContactField::Children, PROP_TAG(PT_MV_UNICODE, 0x3A58), 0},
    {ContactField::ReferredBy, 0, 0x800E},
    {ContactField::Profession, Text(0x3A46), 0},
    {ContactField::Account, Text(0x3A00), 0},
    {ContactField::Location, Text(0x3A0D), 0},
    {ContactField::YomiFirstName, 0, 0x802C},
    {ContactField::YomiLastName, 0, 0x802D},
    {ContactField::Email1Address, 0, 0x8083},
    {ContactField::Email1DisplayName, 0, 0x8080},
    {ContactField::Email2Address, 0, 0x8093},
    {ContactField::Email2DisplayName, 0, 0x8090},
    {ContactField::Email3Address, 0, 0x80A3},
    {ContactField::InstantMessagingAddress, 0, 0x8062},
    {ContactField::WebPage, 0, 0x802B},
    {ContactField::BusinessHomePage, Text(0x3A51), 0},
    {ContactField::PersonalHomePage, Text(0x3A50), 0},
    {ContactField::BusinessTelephoneNumber, Text(0x3A08), 0},
    {ContactField::Business2TelephoneNumber, Text(0x3A1B), 0},
    {ContactField::BusinessFaxNumber, Text(0x3A24), 0},
    {ContactField::HomeTelephoneNumber, Text(0x3A09), 0},
    {ContactField::Home2TelephoneNumber, Text(0x3A2F), 0},
    {ContactField::HomeFaxNumber, Text(0x3A25), 0},
    {ContactField::MobileTelephoneNumber, Text(0x3A1C), 0},
    {ContactField::PagerNumber, Text(0x3A21), 0},
    {ContactField::OtherTelephoneNumber, Text(0x3A1F), 0},
    {ContactField::PrimaryTelephoneNumber, Text(0x3A1A), 0},
    {ContactField::PrimaryFaxNumber, Text(0x3A23), 0},
    {ContactField::CallbackTelephoneNumber, Text(0x3A02), 0},
    {ContactField::BusinessAddressStreet, 0, 0x8045},
    {ContactField::BusinessAddressCity, 0, 0x8046},
    {ContactField::BusinessAddressState, 0, 0x8047},
    {ContactField::BusinessAddressPostalCode, 0, 0x8048},
    {ContactField::BusinessAddressCountry, 0, 0x8049},
    {ContactField::BusinessAddressPostOfficeBox, 0, 0x804A},
    {ContactField::HomeAddressStreet, Text(0x3A5D), 0},
    {ContactField::HomeAddressCity, Text(0x3A59), 0},
    {ContactField::HomeAddressState, Text(0x3A5C), 0},
    {ContactField::HomeAddressPostalCode, Text(0x3A5B), 0},
    {ContactField::HomeAddressCountry, Text(0x3A5A), 0},
    {ContactField::HomeAddressPostOfficeBox, Text(0x3A5E), 0},
    {ContactField::OtherAddressStreet, Text(0x3A63), 0},
    {ContactField::OtherAddressCity, Text(0x3A5F), 0},
    {ContactField::OtherAddressState, Text(0x3A62), 0},
    {ContactField::OtherAddressPostalCode, Text(0x3A61), 0},
    {ContactField::OtherAddressCountry, Text(0x3A60), 0},
    {ContactField::OtherAddressPostOfficeBox, Text(0x3A64), 0},
    {ContactField::User1, 0, 0x804F},
    {ContactField::User2, 0, 0x8050},
    {ContactField::User3, 0, 0x8051},
    {ContactField::User4, 0, 0x8052},
};

const FieldTarget& TargetOf(ContactField field)
{
    for (const FieldTarget& t : kTargets)
        if (t.field == field)
            return t;
    throw CRdoError(CRdoError::Code::BadArgument, "SetContactField", "unknown contact field");
}

std::string NamedText(const MapiMessage& item, uint32_t lid)
{
    const MapiValue* v = item.FindNamed(Address(lid));
    return v ? v->AsText() : std::string();
}

// Joins the non-empty parts with the separator.
std::string JoinParts(std::initializer_list<std::string> parts, const char* separator)
{
    std::string out;
    for (const std::string& p : parts)
        if (!p.empty())
            out += (out.empty() ? "" : separator) + p;
    return out;
}

struct PostalParts
{
    std::array<std::string, 6> part; // street, city, state, postal code, country, post office box
    bool Empty() const
    {
        for (const std::string& p : part)
            if (!p.empty())
                return false;
        return true;
    }
    // The address as Outlook lays it out: street (and box), then "city state postal code", then country.
    std::string Formatted() const
    {
        const std::string street = JoinParts({part[0], part[5]}, "\r\n");
        const std::string town = JoinParts({part[1], part[2], part[3]}, " ");
        return JoinParts({street, town, part[4]}, "\r\n");
    }
};

void PutUtf16z(Bytes& b, const std::string& utf8)
{
    for (char16_t c : Utf8ToUtf16(utf8))
        Append16(b, c);
    Append16(b, 0);
}

// Days from 1601-01-01 to 1899-12-30 (the OLE zero) and FILETIME ticks per day.
constexpr int64_t kOleZeroDays = 109205;
constexpr uint64_t kTicksPerDay = 864000000000ull;

} // namespace

void SetContactField(MapiMessage& item, ContactField field, const std::string& text)
{
    const FieldTarget& target = TargetOf(field);
    if (target.tag != 0)
    {
        if (PROP_TYPE(target.tag) == PT_MV_UNICODE)
            item.Props().Set(target.tag, MapiValue::MvUnicode({text}));
        else
            item.Props().SetText(target.tag, text);
    }
    if (target.lid != 0)
        item.SetNamed(Address(target.lid), MapiValue::Unicode(text));
}

namespace
{

// A date of the contact at midnight of its local day (what Outlook stores, in UTC) and, beside it, the same
// day at midnight UTC, which no time zone can move.
void SetContactDay(MapiMessage& item, uint32_t tag, uint32_t localLid, const OleDate& day,
                   const char* operation)
{
    if (!day.IsValid())
        throw CRdoError(CRdoError::Code::BadArgument, operation, "an invalid date");
    const OleDate midnight(std::floor(day.Days()));
    item.Props().SetTime(tag, midnight.ToFileTime());
    const int64_t days = int64_t(midnight.Days()) + kOleZeroDays;
    if (days > 0)
        item.SetNamed(Address(localLid), MapiValue::SysTime(uint64_t(days) * kTicksPerDay));
}

} // namespace

void SetContactBirthday(MapiMessage& item, const OleDate& birthday)
{
    // PR_BIRTHDAY and PidLidBirthdayLocal.
    SetContactDay(item, PROP_TAG(PT_SYSTIME, 0x3A42), 0x80DE, birthday, "SetContactBirthday");
}

void SetContactAnniversary(MapiMessage& item, const OleDate& anniversary)
{
    // PR_WEDDING_ANNIVERSARY and PidLidWeddingAnniversaryLocal.
    SetContactDay(item, PROP_TAG(PT_SYSTIME, 0x3A41), 0x80DF, anniversary, "SetContactAnniversary");
}

void SetContactPicture(MapiMessage& item, Bytes picture)
{
    if (picture.empty())
        return;
    // [MS-OXOCNTC] 2.2.1.8.3: one attachment named ContactPicture.jpg whose PidTagAttachmentContactPhoto
    // is true; its bytes SHOULD be JPEG, and Outlook also shows the PNG and GIF pictures address books
    // hold. Hidden, as Outlook keeps it: the picture shows on the contact, not in its attachment list.
    MapiAttachment& a = item.AddFileAttachment("ContactPicture.jpg", std::move(picture));
    a.props.SetBool(PR_ATTACHMENT_CONTACTPHOTO, true);
    a.props.SetBool(PR_ATTACHMENT_HIDDEN, true);
    item.SetNamed(Address(0x8015), MapiValue::Boolean(true)); // PidLidHasPicture
}

Bytes OneOffEntryId(const std::string& displayName, const std::string& addressType,
                    const std::string& address)
{
    // Flags (4 bytes, 0), the one-off provider's UID, version 0, then the flags: Unicode strings (0x8000)
    // and no rich text (0x0001); three null-terminated UTF-16 strings follow.
    static const uint8_t kOneOffUid[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                           0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
    Bytes b(4, 0);
    b.insert(b.end(), kOneOffUid, kOneOffUid + 16);
    Append16(b, 0);
    Append16(b, 0x8001);
    PutUtf16z(b, displayName);
    PutUtf16z(b, addressType);
    PutUtf16z(b, address);
    return b;
}

void CompleteContact(MapiMessage& item)
{
    PropertyBag& p = item.Props();
    const std::string first = p.GetText(Text(0x3A06)), middle = p.GetText(Text(0x3A44)),
                      last = p.GetText(Text(0x3A11)), company = p.GetText(Text(0x3A16));
    const std::string fileAs = NamedText(item, 0x8005);
    const std::string email1 = NamedText(item, 0x8083);

    // The display name: as given, else from the names, else the file-as, the company or the address.
    std::string display = p.GetText(PR_DISPLAY_NAME);
    if (display.empty())
        display = JoinParts({p.GetText(Text(0x3A45)), first, middle, last, p.GetText(Text(0x3A05))}, " ");
    for (const std::string* fallback : {&fileAs, &company, &email1})
        if (display.empty())
            display = *fallback;
    if (!display.empty() && !p.Has(PR_DISPLAY_NAME))
        p.SetText(PR_DISPLAY_NAME, display);
    if (fileAs.empty())
    {
        const std::string derived = !last.empty() && !first.empty() ? last + ", " + first : display;
        if (!derived.empty())
            item.SetNamed(Address(0x8005), MapiValue::Unicode(derived));
    }

    // E-mail addresses: address type, display name, original display name and one-off entry id each;
    // PidLidAddressBookProviderEmailList and ...ArrayType say which of the three are there.
    std::vector<int64_t> present;
    int32_t arrayType = 0;
    for (int n = 0; n < 3; ++n)
    {
        const uint32_t base = 0x8080 + 0x10 * uint32_t(n);
        const std::string address = NamedText(item, base + 3);
        if (address.empty())
            continue;
        std::string shown = NamedText(item, base);
        if (shown.empty())
        {
            shown = display.empty() || display == address ? address : display + " (" + address + ")";
            item.SetNamed(Address(base), MapiValue::Unicode(shown));
        }
        if (NamedText(item, base + 2).empty())
            item.SetNamed(Address(base + 2), MapiValue::Unicode("SMTP"));
        item.SetNamed(Address(base + 4), MapiValue::Unicode(address));
        item.SetNamed(Address(base + 5), MapiValue::Binary(OneOffEntryId(shown, "SMTP", address)));
        present.push_back(n);
        arrayType |= 1 << n;
    }
    if (!present.empty())
    {
        item.SetNamed(Address(0x8028), MapiValue::MvLong(present));
        item.SetNamed(Address(0x8029), MapiValue::Long(arrayType));
    }

    // Postal addresses: each formatted text (PidLidHomeAddress, PidLidWorkAddress, PidLidOtherAddress),
    // then the mailing address: the business one when there is one, else home, else other.
    PostalParts home, work, other;
    for (size_t i = 0; i < 6; ++i)
    {
        home.part[i] = p.GetText(kHomeTags[i]);
        work.part[i] = NamedText(item, kWorkLids[i]);
        other.part[i] = p.GetText(kOtherTags[i]);
    }
    const struct
    {
        const PostalParts& parts;
        uint32_t formattedLid;
        int32_t postalId;
    } kinds[] = {{work, 0x801B, 2}, {home, 0x801A, 1}, {other, 0x801C, 3}};
    const PostalParts* mailing = nullptr;
    int32_t mailingId = 0;
    for (const auto& kind : kinds)
    {
        if (kind.parts.Empty())
            continue;
        if (NamedText(item, kind.formattedLid).empty())
            item.SetNamed(Address(kind.formattedLid), MapiValue::Unicode(kind.parts.Formatted()));
        if (!mailing)
            mailing = &kind.parts, mailingId = kind.postalId;
    }
    if (mailing)
    {
        for (size_t i = 0; i < 6; ++i)
            if (!mailing->part[i].empty())
                p.SetText(kMailingTags[i], mailing->part[i]);
        if (!p.Has(Text(0x3A15)))
            p.SetText(Text(0x3A15), mailing->Formatted()); // PR_POSTAL_ADDRESS
        item.SetNamed(Address(0x8022), MapiValue::Long(mailingId));
    }
}

void SetDistListName(MapiMessage& item, const std::string& name)
{
    item.SetNamed(Address(0x8053), MapiValue::Unicode(name)); // PidLidDistributionListName
    item.SetNamed(Address(0x8005), MapiValue::Unicode(name)); // PidLidFileUnder
    item.Props().SetText(PR_DISPLAY_NAME, name);
    item.Props().SetText(PR_SUBJECT, name);
    item.Props().SetText(PR_NORMALIZED_SUBJECT, name);
}

void AddDistListMember(MapiMessage& item, const std::string& displayName, const std::string& address)
{
    // A one-off member's entry id stands in both arrays ([MS-OXOCNTC] 2.2.2.2.1 and 2.2.2.2.2).
    const Bytes entry = OneOffEntryId(displayName.empty() ? address : displayName, "SMTP", address);
    // Appended in place: a list of many thousand members is written in time linear in their number.
    item.AppendNamedBinary(Address(0x8055), entry); // PidLidDistributionListMembers
    item.AppendNamedBinary(Address(0x8054), entry); // PidLidDistributionListOneOffMembers
}

void CompleteDistList(MapiMessage& item)
{
    const MapiValue* members = item.FindNamed(Address(0x8055));
    const uint32_t checksum = DistListChecksum(members ? members->AsBinaries() : std::vector<Bytes>());
    item.SetNamed(Address(0x804C), MapiValue::Long(int32_t(checksum))); // PidLidDistributionListChecksum
}

uint32_t DistListChecksum(const std::vector<Bytes>& members)
{
    // The reflected CRC-32 polynomial of [ISO/IEC8802-3], started at 0 and not inverted at the end, over
    // the member entry ids one after the other.
    uint32_t crc = 0;
    for (const Bytes& member : members)
        crc = Crc32Continue(crc, member);
    return crc;
}

} // namespace velquin
