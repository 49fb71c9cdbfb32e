// Contact and distribution-list items of our store: the fields a contact writer sets, each mapped onto
// its [MS-OXOCNTC] property, and the properties Outlook derives from them (display name, file-as,
// e-mail entry ids and lists, formatted postal addresses, the list's member arrays and checksum).
#pragma once

#include "mapi/MapiMessage.h"
#include "platform/OleDate.h"

#include <string>

namespace velquin
{

// The text fields of an Outlook contact, named as Outlook names them.
enum class ContactField
{
    FileAs,
    FullName,
    FirstName,
    MiddleName,
    LastName,
    Title, // the name prefix ("Dr.")
    Suffix,
    NickName,
    CompanyName,
    JobTitle,
    Department,
    ManagerName,
    Spouse,
    Children,
    ReferredBy,
    Profession,
    Account,
    Location,
    YomiFirstName,
    YomiLastName,
    Email1Address,
    Email1DisplayName,
    Email2Address,
    Email2DisplayName,
    Email3Address,
    InstantMessagingAddress,
    WebPage,
    BusinessHomePage,
    PersonalHomePage,
    BusinessTelephoneNumber,
    Business2TelephoneNumber,
    BusinessFaxNumber,
    HomeTelephoneNumber,
    Home2TelephoneNumber,
    HomeFaxNumber,
    MobileTelephoneNumber,
    PagerNumber,
    OtherTelephoneNumber,
    PrimaryTelephoneNumber,
    PrimaryFaxNumber,
    CallbackTelephoneNumber,
    BusinessAddressStreet,
    BusinessAddressCity,
    BusinessAddressState,
    BusinessAddressPostalCode,
    BusinessAddressCountry,
    BusinessAddressPostOfficeBox,
    HomeAddressStreet,
    HomeAddressCity,
    HomeAddressState,
    HomeAddressPostalCode,
    HomeAddressCountry,
    HomeAddressPostOfficeBox,
    OtherAddressStreet,
    OtherAddressCity,
    OtherAddressState,
    OtherAddressPostalCode,
    OtherAddressCountry,
    OtherAddressPostOfficeBox,
    User1,
    User2,
    User3,
    User4,
};

// Sets one field (replacing an earlier value of it). Text is UTF-8.
void SetContactField(MapiMessage& item, ContactField field, const std::string& text);
// The birthday: PR_BIRTHDAY at midnight of the given local day, as Outlook stores it (UTC of that
// midnight) with the local date beside it. Throws CRdoError (BadArgument) for an invalid date.
void SetContactBirthday(MapiMessage& item, const OleDate& birthday);
// The wedding anniversary the same way (PR_WEDDING_ANNIVERSARY and its local date).
void SetContactAnniversary(MapiMessage& item, const OleDate& anniversary);

// The contact's picture (an image's bytes): the contact photo attachment and PidLidHasPicture. Nothing
// for no bytes.
void SetContactPicture(MapiMessage& item, Bytes picture);

// Derives what Outlook would, from the fields set: display name and file-as from the names (or the
// company, or the first e-mail address), each e-mail's address type, display name and one-off entry
// id, the e-mail lists, the three formatted postal addresses and the mailing address. A display name,
// file-as, e-mail display name or formatted address the caller set is kept; the entry ids and the
// mailing address are derived anew on every call, so they always match the fields.
void CompleteContact(MapiMessage& item);

// The one-off entry id ([MS-OXCDATA] 2.2.5.1) of an SMTP address, Unicode, without rich text.
Bytes OneOffEntryId(const std::string& displayName, const std::string& addressType,
                    const std::string& address);

// A distribution list: its name, and one-off members. AddDistListMember appends a member;
// CompleteDistList writes the member arrays and their checksum (call it after the last member).
void SetDistListName(MapiMessage& item, const std::string& name);
void AddDistListMember(MapiMessage& item, const std::string& displayName, const std::string& address);
void CompleteDistList(MapiMessage& item);

// The CRC-32 of [MS-OXOCNTC] over the concatenated member entry ids (PidLidDistributionListChecksum).
uint32_t DistListChecksum(const std::vector<Bytes>& members);

} // namespace velquin
