// The contact record of a Google Takeout export, filled from its vCard files and from its contacts CSV
// alike, and where each typed value of either goes: e-mail addresses, phone numbers, postal addresses,
// relations and dates by their type, the first free field of the kind, else a line of more details.
#pragma once

#include "contacts/ContactPhoto.h"

#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// One postal address of a contact.
struct GoogleAddress
{
    std::string strFormatted; // the whole address as one text, when the source gives it so
    std::string strStreet;    // the street, with the extended address as its second line
    std::string strPoBox;
    std::string strCity;
    std::string strState;
    std::string strPostalCode;
    std::string strCountry;

    bool Empty() const;
};

// Texts are UTF-8 with the source's escapes resolved; dates are kept as the source writes them
// ("1990-05-17", "--05-17"), for the date parser of the saver and the view.
struct GoogleContact
{
    std::string strFormattedName;
    std::string strGivenName;
    std::string strFamilyName;
    std::string strMiddleName;
    std::string strNamePrefix;
    std::string strNameSuffix;
    std::string strNickname;
    std::string strPhoneticGivenName;
    std::string strPhoneticFamilyName;
    std::string strPhoneticMiddleName;
    std::string strCompany;
    std::string strDepartment;
    std::string strJobTitle;
    std::string strBirthday;
    std::string strNotes;
    std::string strCategories;           // the groups (labels) the contact is in, ", " between them
    std::string strPhoto;                // the photo as a contacts CSV writes it: a link, or a data: URI
    std::vector<ContactPhoto> arrPhotos; // the photos of a vCard, in card order
    std::string strEmail1;               // the work address first, then the others by type (PlaceEmail)
    std::string strEmail2;
    std::string strEmail3;
    GoogleAddress homeAddress;
    GoogleAddress businessAddress;
    GoogleAddress otherAddress;
    std::string strHomePhone;
    std::string strBusinessPhone;
    std::string strMobilePhone;
    std::string strMainPhone;
    std::string strOtherPhone;
    std::string strHomeFax;
    std::string strBusinessFax;
    std::string strPager;
    std::string strCustomField[4];
    std::string strSpouse;
    std::string strManager;
    std::string strReferredBy;
    std::string strChild;
    std::string strWebPage;
    std::string strAnniversary;
    // Values with no field of their own, or past the fields of their kind (a fourth e-mail address, a
    // second home address), one "label: value" each, so that nothing the source holds is dropped.
    std::vector<std::string> arrMoreDetails;

    void AddMoreDetail(std::string_view label, std::string_view value);
};

// Where a typed value goes. type is the source's type or label in any case, for a vCard its TYPE values
// joined by "," ("INTERNET,HOME"), for the CSV the type column ("* Home", "Work", "homeFax"); a leading
// "* " (Google's mark of the primary value) and Apple's "_$!<...>!$_" around a label are ignored. Empty
// values are dropped.
//  - e-mail: work to e-mail 1, home to e-mail 2, any other to e-mail 3; a taken field passes the address
//    to the first free one of the three, else to more details;
//  - phone: pager, mobile (cell, iphone), main, work fax, home fax (a fax of neither: business fax),
//    work, home, else other phone; a taken field passes it to the other phone, else more details;
//  - address: work, home, else other; a taken address passes it to the other address, else more details;
//  - relation: spouse (partner), manager, referred by, child; any other in more details with its label;
//  - event: anniversary, birthday; any other in more details with its label.
void PlaceGoogleEmail(GoogleContact& contact, std::string_view type, const std::string& address);
void PlaceGooglePhone(GoogleContact& contact, std::string_view type, const std::string& number);
void PlaceGoogleAddress(GoogleContact& contact, std::string_view type, const GoogleAddress& address);
void PlaceGoogleRelation(GoogleContact& contact, std::string_view type, const std::string& name);
void PlaceGoogleEvent(GoogleContact& contact, std::string_view type, const std::string& date);
// The first web page goes to the web page, every further one to more details.
void PlaceGoogleWebPage(GoogleContact& contact, std::string_view type, const std::string& url);

} // namespace velquin
