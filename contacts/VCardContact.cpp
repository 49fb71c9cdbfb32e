// vCard properties onto the address-book card.
#include "contacts/VCardContact.h"

#include "contacts/ContactPhoto.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <initializer_list>

namespace velquin
{
namespace
{

// Values may end in line breaks a card kept inside them; they are no part of a name or number.
std::string Trimmed(std::string_view text)
{
    // Trimming the listed blanks and line breaks means stored values carry no line breaks left
    // over from the card.
    return TrimAscii(text, " \t\r\n");
}

std::string TextOf(const VCardProperty& p)
{
    return Trimmed(p.Text());
}

// Splits a structured value (N, ADR, ORG) on ';' and trims each component on its own, so "Doe ;
// John" gives "Doe" and "John".
std::vector<std::string> PartsOf(const VCardProperty& p)
{
    std::vector<std::string> parts = SplitVCardValue(p.strValue, ';');
    for (std::string& part : parts)
        part = Trimmed(part);
    return parts;
}

// An index past the end reads a static empty string. A short value such as "Doe;John" therefore
// yields empty middle name, prefix and suffix without each caller checking the size.
const std::string& Part(const std::vector<std::string>& parts, size_t i)
{
    static const std::string empty;
    return i < parts.size() ? parts[i] : empty;
}

// The properties of one name, most preferred first (PREF 1 before 2 before none), else in card order.
std::vector<const VCardProperty*> ByPreference(const VCard& vcard,
                                               std::initializer_list<std::string_view> names)
{
    std::vector<const VCardProperty*> found;
    for (const VCardProperty& p : vcard.arrProperties)
        if (std::find(names.begin(), names.end(), p.strName) != names.end())
            found.push_back(&p);
    // A Preference() of 0 counts as no PREF and sorts as 1000, after any stated preference.
    // stable_sort keeps card order among equals, so PREF 2, none, PREF 1 comes out as PREF 1, PREF
    // 2, none.
    std::stable_sort(found.begin(), found.end(),
                     [](const VCardProperty* a, const VCardProperty* b)
                     {
                         const int pa = a->Preference() ? a->Preference() : 1000;
                         const int pb = b->Preference() ? b->Preference() : 1000;
                         return pa < pb;
                     });
    return found;
}

// The first of the fields that is still empty gets the text; false when all were taken.
bool FillFirstFree(ContactCard& card, std::initializer_list<CardField> fields, const std::string& text)
{
    // Fields are tried in the listed order. For work phones, the first number fills WorkPhone, the
    // second WorkPhone2, and a third gets false, so the caller can place it elsewhere.
    for (CardField field : fields)
        if (card.SetIfEmpty(field, text))
            return true;
    return false;
}

std::string PhoneNumber(const VCardProperty& p)
{
    std::string text = TextOf(p);
    // "tel:" is removed in any letter case, but only when something follows it; a bare "tel:" is
    // kept as it is.
    if (text.size() > 4 && EqualsAsciiNoCase(std::string_view(text).substr(0, 4), "tel:"))
        text.erase(0, 4);
    // Numbers are stored without blanks, whatever grouping the card wrote.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }),
               text.end());
    return text;
}

void MapPhone(ContactCard& card, const VCardProperty& p)
{
    const std::string number = PhoneNumber(p);
    // A TEL with no digits or text left after stripping adds nothing, not even a MoreDetails line.
    if (number.empty())
        return;
    bool placed = false;
    // Fax is tested first, so "work,fax" lands in WorkFax and not WorkPhone. A fax that finds its
    // field taken goes straight to MoreDetails without trying OtherPhone.
    if (p.HasType("fax"))
    {
        placed = p.HasType("home")   ? card.SetIfEmpty(CardField::HomeFax, number)
                 : p.HasType("work") ? card.SetIfEmpty(CardField::WorkFax, number)
                                     : card.SetIfEmpty(CardField::Fax, number);
        if (!placed)
            card.AddMoreDetail("Fax", number);
        return;
    }
    // The first matching type decides: pager, then cell/mobile/iphone, then main, then work, then
    // home. An untyped number, or one whose fields are full, falls to OtherPhone and then to
    // MoreDetails. For example, three work numbers fill WorkPhone, WorkPhone2 and OtherPhone, and
    // a fourth becomes a "Phone" detail.
    if (p.HasType("pager"))
        placed = card.SetIfEmpty(CardField::Pager, number);
    else if (p.HasType("cell") || p.HasType("mobile") || p.HasType("iphone"))
        placed = card.SetIfEmpty(CardField::MobilePhone, number);
    else if (p.HasType("main"))
        placed = card.SetIfEmpty(CardField::MainPhone, number);
    else if (p.HasType("work"))
        placed = FillFirstFree(card, {CardField::WorkPhone, CardField::WorkPhone2}, number);
    else if (p.HasType("home"))
        placed = FillFirstFree(card, {CardField::HomePhone, CardField::HomePhone2}, number);
    if (!placed && !card.SetIfEmpty(CardField::OtherPhone, number))
        card.AddMoreDetail("Phone", number);
}

// The six card fields of one kind of address, in the same order as the values MapAddress builds.
struct AddressSlot
{
    CardField street, city, state, postalCode, country, poBox;
};
constexpr AddressSlot kWork = {CardField::WorkStreet,     CardField::WorkCity,    CardField::WorkState,
                               CardField::WorkPostalCode, CardField::WorkCountry, CardField::WorkPoBox};
constexpr AddressSlot kHome = {CardField::HomeStreet,     CardField::HomeCity,    CardField::HomeState,
                               CardField::HomePostalCode, CardField::HomeCountry, CardField::HomePoBox};
constexpr AddressSlot kOther = {CardField::OtherStreet,     CardField::OtherCity,    CardField::OtherState,
                                CardField::OtherPostalCode, CardField::OtherCountry, CardField::OtherPoBox};

// A slot counts as free only when all six fields are empty, so an address is never merged into one
// that is partly filled.
bool SlotFree(const ContactCard& card, const AddressSlot& s)
{
    for (CardField f : {s.street, s.city, s.state, s.postalCode, s.country, s.poBox})
        if (!card.Get(f).empty())
            return false;
    return true;
}

void MapAddress(ContactCard& card, const VCardProperty& p)
{
    // ADR: post office box; extended address; street; locality; region; postal code; country.
    const std::vector<std::string> parts = PartsOf(p);
    // The extended address (component 1) becomes the street's second line. For example, "PO 5;Apt
    // 4;12 Main St;Town;;;" gives street "12 Main St\r\nApt 4", city "Town" and PO box "PO 5".
    std::string street = Part(parts, 2);
    if (!Part(parts, 1).empty())
        street += (street.empty() ? "" : "\r\n") + Part(parts, 1);
    // Reordered to match AddressSlot: street, locality, region, postal code, country, then the PO
    // box from component 0.
    const std::string values[6] = {street,         Part(parts, 3), Part(parts, 4),
                                   Part(parts, 5), Part(parts, 6), Part(parts, 0)};
    bool any = false;
    for (const std::string& v : values)
        any = any || !v.empty();
    // An ADR whose components are all empty adds nothing.
    if (!any)
        return;
    // The type picks the preferred slot, and a taken slot falls back to Other. For example, a
    // second home address goes to Other while Other is empty; once Other is taken too, the address
    // becomes one comma-joined "Address" detail.
    const AddressSlot* slot = p.HasType("work") ? &kWork : p.HasType("home") ? &kHome : &kOther;
    if (!SlotFree(card, *slot))
        slot = SlotFree(card, kOther) ? &kOther : nullptr;
    if (!slot)
    {
        std::string text;
        for (const std::string& v : values)
            if (!v.empty())
                text += (text.empty() ? "" : ", ") + v;
        card.AddMoreDetail("Address", text);
        return;
    }
    const CardField fields[6] = {slot->street,     slot->city,    slot->state,
                                 slot->postalCode, slot->country, slot->poBox};
    // All six fields are set, empty ones included; the slot was just found free, so nothing
    // already on the card is overwritten.
    for (size_t i = 0; i < 6; ++i)
        card.Set(fields[i], values[i]);
}

void MapWebPage(ContactCard& card, const VCardProperty& p)
{
    const std::string url = TextOf(p);
    if (url.empty())
        return;
    // Only one URL fits each of work, home and untyped; a further URL of the same kind becomes a
    // "Web page" detail.
    const CardField field = p.HasType("work")   ? CardField::WorkWebPage
                            : p.HasType("home") ? CardField::HomeWebPage
                                                : CardField::WebPage;
    if (!card.SetIfEmpty(field, url))
        card.AddMoreDetail("Web page", url);
}

// Takes the first of a single-valued property; a further different one goes to MoreDetails.
void MapSingle(ContactCard& card, CardField field, const std::string& text, const char* label)
{
    if (text.empty())
        return;
    // A repeat of the same text is dropped silently; only a different value is kept, as a detail
    // under the given label.
    if (!card.SetIfEmpty(field, text) && card.Get(field) != text)
        card.AddMoreDetail(label, text);
}

bool IsChatName(std::string_view name)
{
    // Vendor chat properties, matched exactly on the property name, all feed the one IM address
    // field alongside IMPP.
    static const std::string_view kChats[] = {"X-AIM",         "X-ICQ",   "X-JABBER",         "X-MSN",
                                              "X-YAHOO",       "X-SKYPE", "X-SKYPE-USERNAME", "X-QQ",
                                              "X-GOOGLE-TALK", "X-GTALK"};
    return std::find(std::begin(kChats), std::end(kChats), name) != std::end(kChats);
}

} // namespace

ContactCard ContactCardFromVCard(const VCard& vcard)
{
    ContactCard card;
    // A property gives a field or two (a name or an address gives several): room for them all at once.
    card.Reserve(std::min<size_t>(vcard.arrProperties.size() + 8, 24));
    // E-mail, phone, address and URL are placed in preference order first, so the preferred value
    // takes the primary field; every other property follows in card order below. For example, four
    // e-mails fill Email1 to Email3, and the fourth becomes an "E-mail" detail.
    for (const VCardProperty* p : ByPreference(vcard, {"EMAIL"}))
    {
        const std::string address = TextOf(*p);
        if (!address.empty() &&
            !FillFirstFree(card, {CardField::Email1, CardField::Email2, CardField::Email3}, address))
            card.AddMoreDetail("E-mail", address);
    }
    for (const VCardProperty* p : ByPreference(vcard, {"TEL"}))
        MapPhone(card, *p);
    for (const VCardProperty* p : ByPreference(vcard, {"ADR"}))
        MapAddress(card, *p);
    for (const VCardProperty* p : ByPreference(vcard, {"URL"}))
        MapWebPage(card, *p);

    // Every NOTE is collected, joined by "\n", and set once after the loop.
    std::string notes;
    for (const VCardProperty& p : vcard.arrProperties)
    {
        const std::string& name = p.strName;
        if (name == "FN")
            MapSingle(card, CardField::DisplayName, TextOf(p), "Name");
        else if (name == "N" && card.Get(CardField::LastName).empty() &&
                 card.Get(CardField::FirstName).empty())
        {
            // N is taken only while both first and last name are empty, so the first N fills the
            // fields and later ones are ignored. Its components are family; given; additional;
            // prefix; suffix.
            const std::vector<std::string> parts = PartsOf(p);
            card.Set(CardField::LastName, Part(parts, 0));
            card.Set(CardField::FirstName, Part(parts, 1));
            card.Set(CardField::MiddleName, Part(parts, 2));
            card.Set(CardField::Prefix, Part(parts, 3));
            card.Set(CardField::Suffix, Part(parts, 4));
        }
        else if (name == "NICKNAME")
            MapSingle(card, CardField::NickName, TextOf(p), "Nickname");
        else if (name == "ORG")
        {
            const std::vector<std::string> parts = PartsOf(p);
            // The company is the first component, and the remaining non-empty units join with ';'
            // into the department. For example, "Acme;Sales;;East" gives Company "Acme" and
            // Department "Sales;East". A later ORG becomes an "Organization" detail such as
            // "Acme;Sales;East".
            std::string department;
            for (size_t i = 1; i < parts.size(); ++i)
                if (!parts[i].empty())
                    department += (department.empty() ? "" : ";") + parts[i];
            if (card.Get(CardField::Company).empty() && card.Get(CardField::Department).empty())
            {
                card.Set(CardField::Company, Part(parts, 0));
                card.Set(CardField::Department, department);
            }
            else
                card.AddMoreDetail("Organization",
                                   Part(parts, 0) + (department.empty() ? "" : ";" + department));
        }
        else if (name == "TITLE")
            MapSingle(card, CardField::JobTitle, TextOf(p), "Title");
        else if (name == "ROLE")
            MapSingle(card, CardField::Role, TextOf(p), "Role");
        else if (name == "NOTE")
        {
            const std::string text = TextOf(p);
            if (!text.empty())
                notes += (notes.empty() ? "" : "\n") + text;
        }
        else if (name == "BDAY")
            MapSingle(card, CardField::Birthday, TextOf(p), "Birthday");
        else if (name == "ANNIVERSARY")
            MapSingle(card, CardField::Anniversary, TextOf(p), "Anniversary");
        else if (name == "X-CUSTOM1" || name == "X-CUSTOM2" || name == "X-CUSTOM3" || name == "X-CUSTOM4")
        {
            const CardField fields[] = {CardField::Custom1, CardField::Custom2, CardField::Custom3,
                                        CardField::Custom4};
            // The last character picks the field: '1'..'4' minus '1' gives index 0..3. The
            // property name itself serves as the detail label.
            MapSingle(card, fields[name.back() - '1'], TextOf(p), name.c_str());
        }
        else if (name == "IMPP" || IsChatName(name))
            MapSingle(card, CardField::IMAddress, TextOf(p), "Chat");
        else if (name == "TZ")
            MapSingle(card, CardField::TimeZone, TextOf(p), "Time zone");
        else if (name == "X-PHONETIC-FIRST-NAME")
            MapSingle(card, CardField::PhoneticFirstName, TextOf(p), "Phonetic first name");
        else if (name == "X-PHONETIC-LAST-NAME")
            MapSingle(card, CardField::PhoneticLastName, TextOf(p), "Phonetic last name");
        else if (name == "PHOTO")
        {
            // The photo's bytes become the card's picture, and its link goes into a left-out note
            // built by LeftOutPhotoNote.
            ContactPhoto photo = ContactPhotoFromVCard(p);
            card.SetPicture(std::move(photo.strBytes));
            card.AddLeftOut(LeftOutPhotoNote(photo.strLink));
        }
    }
    // The notes are set after every property has been read, so they appear in card order whatever
    // their position.
    card.Set(CardField::Notes, notes);
    return card;
}

} // namespace velquin
