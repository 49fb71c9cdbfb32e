// The SQLite address book read into the contacts object, and the contact save request made of one card.
#include "contacts/CPreviewContact.h"

#include "contacts/AddressBookDatabase.h"
#include "contacts/BookItems.h"
#include "platform/AsciiText.h"

namespace velquin
{

// Every target listed in kCopies is overwritten, even with an empty string. The dates are set only
// when the card has text for them, and the subject and body come from the card's title, notes and
// extra details.
void CPreviewContact::FillContactSave(const ContactCard& card, ContactSaveDetails& d,
                                      SaveItemContext& context)
{
    // Copy pairs a card field with a pointer to a string member of ContactSaveDetails, so a single
    // loop can fill every target through d.*target.
    struct Copy
    {
        CardField field;
        std::string ContactSaveDetails::*target;
    };
    // Built once, because it is static. Several pairs differ in name: Role fills m_strProfession,
    // WorkPhone2 fills m_strBusinessTelephone, MainPhone fills m_strPrimaryPhone, OtherPhone fills
    // m_strPhone and OtherStreet fills m_strExtra1.
    static const Copy kCopies[] = {
        {CardField::DisplayName, &ContactSaveDetails::m_strFullName},
        {CardField::FirstName, &ContactSaveDetails::m_strFirstName},
        {CardField::LastName, &ContactSaveDetails::m_strLastName},
        {CardField::MiddleName, &ContactSaveDetails::m_strMiddleName},
        {CardField::Prefix, &ContactSaveDetails::m_strPrefix},
        {CardField::Suffix, &ContactSaveDetails::m_strSuffix},
        {CardField::NickName, &ContactSaveDetails::m_strNickname},
        {CardField::PhoneticFirstName, &ContactSaveDetails::m_strPhoneticFirstName},
        {CardField::PhoneticLastName, &ContactSaveDetails::m_strPhoneticLastName},
        {CardField::Spouse, &ContactSaveDetails::m_strSpouse},
        {CardField::Company, &ContactSaveDetails::m_strCompany},
        {CardField::Department, &ContactSaveDetails::m_strDepartment},
        {CardField::JobTitle, &ContactSaveDetails::m_strJobTitle},
        {CardField::Role, &ContactSaveDetails::m_strProfession},
        {CardField::Email1, &ContactSaveDetails::m_strEmail1},
        {CardField::Email2, &ContactSaveDetails::m_strEmail2},
        {CardField::Email3, &ContactSaveDetails::m_strEmail3},
        {CardField::WorkPhone, &ContactSaveDetails::m_strWorkPhone},
        {CardField::WorkPhone2, &ContactSaveDetails::m_strBusinessTelephone},
        {CardField::HomePhone, &ContactSaveDetails::m_strHomePhone},
        {CardField::HomePhone2, &ContactSaveDetails::m_strHomePhone2},
        {CardField::MobilePhone, &ContactSaveDetails::m_strMobilePhone},
        {CardField::Pager, &ContactSaveDetails::m_strPager},
        {CardField::MainPhone, &ContactSaveDetails::m_strPrimaryPhone},
        {CardField::OtherPhone, &ContactSaveDetails::m_strPhone},
        {CardField::WorkFax, &ContactSaveDetails::m_strBusinessFax},
        {CardField::HomeFax, &ContactSaveDetails::m_strHomeFax},
        {CardField::Fax, &ContactSaveDetails::m_strFax},
        {CardField::WorkStreet, &ContactSaveDetails::m_strBusinessStreet},
        {CardField::WorkCity, &ContactSaveDetails::m_strBusinessCity},
        {CardField::WorkState, &ContactSaveDetails::m_strBusinessState},
        {CardField::WorkPostalCode, &ContactSaveDetails::m_strBusinessPostalCode},
        {CardField::WorkCountry, &ContactSaveDetails::m_strBusinessCountry},
        {CardField::WorkPoBox, &ContactSaveDetails::m_strBusinessPoBox},
        {CardField::HomeStreet, &ContactSaveDetails::m_strHomeStreet},
        {CardField::HomeCity, &ContactSaveDetails::m_strHomeCity},
        {CardField::HomeState, &ContactSaveDetails::m_strHomeState},
        {CardField::HomePostalCode, &ContactSaveDetails::m_strHomePostalCode},
        {CardField::HomeCountry, &ContactSaveDetails::m_strHomeCountry},
        {CardField::HomePoBox, &ContactSaveDetails::m_strHomePoBox},
        {CardField::OtherStreet, &ContactSaveDetails::m_strExtra1},
        {CardField::OtherCity, &ContactSaveDetails::m_strOtherCity},
        {CardField::OtherState, &ContactSaveDetails::m_strOtherState},
        {CardField::OtherPostalCode, &ContactSaveDetails::m_strOtherPostalCode},
        {CardField::OtherCountry, &ContactSaveDetails::m_strOtherCountry},
        {CardField::OtherPoBox, &ContactSaveDetails::m_strOtherPoBox},
        {CardField::WorkWebPage, &ContactSaveDetails::m_strBusinessWebsite},
        {CardField::HomeWebPage, &ContactSaveDetails::m_strHomeWebsite},
        {CardField::Custom1, &ContactSaveDetails::m_strCustom1},
        {CardField::Custom2, &ContactSaveDetails::m_strCustom2},
        {CardField::Custom3, &ContactSaveDetails::m_strCustom3},
        {CardField::Custom4, &ContactSaveDetails::m_strCustom4},
        {CardField::IMAddress, &ContactSaveDetails::m_strImAddress},
        {CardField::Manager, &ContactSaveDetails::m_strManagerName},
        {CardField::ReferredBy, &ContactSaveDetails::m_strReferredBy},
        {CardField::Children, &ContactSaveDetails::m_strChildren},
    };
    for (const Copy& c : kCopies)
        d.*c.target = card.Get(c.field);
    // The page a contact form shows: the card's own web page, else its work, else its home page.
    for (CardField f : {CardField::WebPage, CardField::WorkWebPage, CardField::HomeWebPage})
        if (d.m_strWebPage.empty())
            d.m_strWebPage = card.Get(f);

    // more starts from MoreDetails and collects the date lines below. It is added to the body
    // after the notes.
    std::string more = card.Get(CardField::MoreDetails);
    // A field with empty text leaves its target as it was. Text that does not parse sets the
    // target to a default OleDate(), which the date check treats as not valid.
    const auto date = [&](CardField field, OleDate& target, const char* label)
    {
        const std::string& text = card.Get(field);
        if (text.empty())
            return;
        const OleDate date = ParseContactDate(text);
        target = date.IsValid() ? date : OleDate();
        // A date that does not read stays in the notes as it was written; so does one without a year,
        // saved in the year that stands for none, so that nobody takes that year for the real one.
        if (!date.IsValid() || TrimAsciiView(text).starts_with("--"))
            more += (more.empty() ? "" : "\n") + std::string(label) + ": " + text;
    };
    // Birthday is handled before Anniversary, so its note line comes first in more.
    date(CardField::Birthday, d.m_dtBirthday, "Birthday");
    date(CardField::Anniversary, d.m_dtAnniversary, "Anniversary");

    // The picture and the card's LeftOut notes go with the contact, so the save can report what
    // the card could not carry.
    d.m_strPicture = card.Picture();
    d.m_arrRepairNotes = card.LeftOut();
    context.m_strSubject = card.Title();
    // The body is the notes, then a blank line, then more. For example, notes "Met at fair" with
    // more "Birthday: --04-15" give "Met at fair\n\nBirthday: --04-15". With no notes, the body is
    // just more.
    context.m_strBody = card.Get(CardField::Notes);
    if (!more.empty())
        context.m_strBody += (context.m_strBody.empty() ? "" : "\n\n") + more;
}

} // namespace velquin
