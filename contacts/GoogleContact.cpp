// Where the typed values of a Google contact go.
#include "contacts/GoogleContact.h"

#include "platform/AsciiText.h"

namespace velquin
{
namespace
{

// The type as letters and digits in lower case, without Google's primary mark and Apple's label frame:
// "* Work Fax", "workFax" and "_$!<WorkFax>!$_" all give "workfax".
std::string TypeKey(std::string_view type)
{
    // Spaces, punctuation and non-ASCII bytes are dropped, so only ASCII letters and digits make
    // up the key.
    std::string key;
    for (char c : type)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key += c;
        else if (c >= 'A' && c <= 'Z')
            key += LowerAsciiChar(c);
    return key;
}

bool Has(const std::string& key, std::string_view word)
{
    // A substring test, so "homefax" holds both "home" and "fax"; the callers' order of tests
    // decides which wins.
    return key.find(word) != std::string::npos;
}

// The label a value keeps in more details: the type as the source wrote it, else the kind.
std::string Label(std::string_view kind, std::string_view type)
{
    // Spaces, tabs and asterisks are trimmed from both ends. Apple's frame is removed only around
    // a non-empty label: "_$!<Home>!$_" gives "Phone (Home)", and an empty type gives "Phone"
    // alone.
    std::string label = TrimAscii(type, " \t*");
    if (label.size() > 8 && label.compare(0, 4, "_$!<") == 0 &&
        label.compare(label.size() - 4, 4, ">!$_") == 0)
        label = label.substr(4, label.size() - 8);
    return label.empty() ? std::string(kind) : std::string(kind) + " (" + label + ")";
}

// True when the value was stored or the field already holds that same value, so a repeat stops
// placement without adding a line of more details.
bool SetIfEmpty(std::string& field, const std::string& value)
{
    if (!field.empty())
        return field == value; // the same value twice is not a second one
    field = value;
    return true;
}

std::string AddressText(const GoogleAddress& a)
{
    // Parts are joined by ", " in the order PO box, street, city, state, postal code, country;
    // strFormatted is used only when every part is empty.
    std::string text;
    for (const std::string* part :
         {&a.strPoBox, &a.strStreet, &a.strCity, &a.strState, &a.strPostalCode, &a.strCountry})
        if (!part->empty())
            text += (text.empty() ? "" : ", ") + *part;
    return text.empty() ? a.strFormatted : text;
}

} // namespace

bool GoogleAddress::Empty() const
{
    return strFormatted.empty() && strStreet.empty() && strPoBox.empty() && strCity.empty() &&
           strState.empty() && strPostalCode.empty() && strCountry.empty();
}

void GoogleContact::AddMoreDetail(std::string_view label, std::string_view value)
{
    arrMoreDetails.push_back(std::string(label) + ": " + std::string(value));
}

void PlaceGoogleEmail(GoogleContact& contact, std::string_view type, const std::string& address)
{
    if (address.empty())
        return;
    const std::string key = TypeKey(type);
    // The typed choice is tried first, then all three fields in order. A "home" address with
    // e-mail 2 taken tries e-mail 2, e-mail 1, e-mail 2 again, then e-mail 3.
    std::string* first = Has(key, "work")   ? &contact.strEmail1
                         : Has(key, "home") ? &contact.strEmail2
                                            : &contact.strEmail3;
    for (std::string* field : {first, &contact.strEmail1, &contact.strEmail2, &contact.strEmail3})
        if (SetIfEmpty(*field, address))
            return;
    contact.AddMoreDetail(Label("E-mail", type), address);
}

void PlaceGooglePhone(GoogleContact& contact, std::string_view type, const std::string& number)
{
    if (number.empty())
        return;
    const std::string key = TypeKey(type);
    std::string* field = &contact.strOtherPhone;
    // Fax is tested before home and work, and pager before mobile, so "homeFax" lands on the home
    // fax and "workMobile" on the mobile phone.
    if (Has(key, "fax"))
        field = Has(key, "home") ? &contact.strHomeFax : &contact.strBusinessFax;
    else if (Has(key, "pager"))
        field = &contact.strPager;
    else if (Has(key, "mobile") || Has(key, "cell") || Has(key, "iphone"))
        field = &contact.strMobilePhone;
    else if (Has(key, "main"))
        field = &contact.strMainPhone;
    else if (Has(key, "work"))
        field = &contact.strBusinessPhone;
    else if (Has(key, "home"))
        field = &contact.strHomePhone;
    // A taken field passes the number to the other phone; when the field is the other phone
    // itself, the second test fails too and the number goes to more details.
    if (!SetIfEmpty(*field, number) && !SetIfEmpty(contact.strOtherPhone, number))
        contact.AddMoreDetail(Label("Phone", type), number);
}

void PlaceGoogleAddress(GoogleContact& contact, std::string_view type, const GoogleAddress& address)
{
    if (address.Empty())
        return;
    const std::string key = TypeKey(type);
    GoogleAddress* slot = Has(key, "work")   ? &contact.businessAddress
                          : Has(key, "home") ? &contact.homeAddress
                                             : &contact.otherAddress;
    // A taken slot falls back to the other address, and when that is taken as well, to a line of
    // more details. Addresses are not compared, so a repeated address is kept again.
    if (!slot->Empty())
        slot = contact.otherAddress.Empty() ? &contact.otherAddress : nullptr;
    if (slot)
        *slot = address;
    else
        contact.AddMoreDetail(Label("Address", type), AddressText(address));
}

void PlaceGoogleRelation(GoogleContact& contact, std::string_view type, const std::string& name)
{
    if (name.empty())
        return;
    const std::string key = TypeKey(type);
    // Spouse and partner match anywhere in the key; the other relations need the whole key, so
    // "Referred By" matches but "Referrer" does not.
    std::string* field = Has(key, "spouse") || Has(key, "partner") ? &contact.strSpouse
                         : key == "manager"                        ? &contact.strManager
                         : key == "referredby"                     ? &contact.strReferredBy
                         : key == "child"                          ? &contact.strChild
                                                                   : nullptr;
    if (!field || !SetIfEmpty(*field, name))
        contact.AddMoreDetail(Label("Relation", type), name);
}

void PlaceGoogleEvent(GoogleContact& contact, std::string_view type, const std::string& date)
{
    if (date.empty())
        return;
    const std::string key = TypeKey(type);
    // Only the whole keys "anniversary" and "birthday" have fields; any other date type goes to
    // more details with its label.
    std::string* field = key == "anniversary" ? &contact.strAnniversary
                         : key == "birthday"  ? &contact.strBirthday
                                              : nullptr;
    if (!field || !SetIfEmpty(*field, date))
        contact.AddMoreDetail(Label("Date", type), date);
}

void PlaceGoogleWebPage(GoogleContact& contact, std::string_view type, const std::string& url)
{
    // The first URL fills the web page; a later different one goes to more details, and a repeat
    // of it is dropped.
    if (!url.empty() && !SetIfEmpty(contact.strWebPage, url))
        contact.AddMoreDetail(Label("Web page", type), url);
}

} // namespace velquin
