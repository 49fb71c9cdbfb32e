// The card of a Google contact.
#include "takeout/GoogleContactCard.h"

namespace velquin
{
namespace
{

// Writes one address into its six card fields. The street field takes the parts' street when any
// part is set, and otherwise the one-text form. For example, an address with only strFormatted set
// leaves hasParts false, so the formatted text becomes the street, the other five fields get empty
// texts and no more detail is added.
void PutAddress(ContactCard& card, const GoogleAddress& address, const char* label, CardField street,
                CardField city, CardField state, CardField postalCode, CardField country, CardField poBox)
{
    // strFormatted is left out of this test on purpose: it decides whether the parts can stand on
    // their own.
    const bool hasParts = !address.strStreet.empty() || !address.strCity.empty() ||
                          !address.strState.empty() || !address.strPostalCode.empty() ||
                          !address.strCountry.empty() || !address.strPoBox.empty();
    card.Set(street, hasParts ? address.strStreet : address.strFormatted);
    card.Set(city, address.strCity);
    card.Set(state, address.strState);
    card.Set(postalCode, address.strPostalCode);
    card.Set(country, address.strCountry);
    card.Set(poBox, address.strPoBox);
    // The one-text form beside its parts may say more than they do (a line the parts have no place for).
    if (hasParts)
        card.AddMoreDetail(label, address.strFormatted);
}

} // namespace

// Each contact text goes to its card field through Set, whether empty or not. After that come the
// three addresses, the custom fields and the dated fields. Texts with no field of their own go to
// the card's more details, photos become the picture plus a left-out note, and the contact's own
// more-detail lines follow last.
ContactCard GoogleContactCard(const GoogleContact& c)
{
    ContactCard card;
    card.Set(CardField::DisplayName, c.strFormattedName);
    card.Set(CardField::FirstName, c.strGivenName);
    card.Set(CardField::MiddleName, c.strMiddleName);
    card.Set(CardField::LastName, c.strFamilyName);
    card.Set(CardField::Prefix, c.strNamePrefix);
    card.Set(CardField::Suffix, c.strNameSuffix);
    card.Set(CardField::NickName, c.strNickname);
    card.Set(CardField::PhoneticFirstName, c.strPhoneticGivenName);
    card.Set(CardField::PhoneticLastName, c.strPhoneticFamilyName);
    card.Set(CardField::Company, c.strCompany);
    card.Set(CardField::Department, c.strDepartment);
    card.Set(CardField::JobTitle, c.strJobTitle);
    card.Set(CardField::Email1, c.strEmail1);
    card.Set(CardField::Email2, c.strEmail2);
    card.Set(CardField::Email3, c.strEmail3);
    card.Set(CardField::MobilePhone, c.strMobilePhone);
    card.Set(CardField::HomePhone, c.strHomePhone);
    card.Set(CardField::WorkPhone, c.strBusinessPhone);
    card.Set(CardField::MainPhone, c.strMainPhone);
    card.Set(CardField::OtherPhone, c.strOtherPhone);
    card.Set(CardField::HomeFax, c.strHomeFax);
    card.Set(CardField::WorkFax, c.strBusinessFax);
    card.Set(CardField::Pager, c.strPager);
    PutAddress(card, c.homeAddress, "Home address", CardField::HomeStreet, CardField::HomeCity,
               CardField::HomeState, CardField::HomePostalCode, CardField::HomeCountry, CardField::HomePoBox);
    PutAddress(card, c.businessAddress, "Work address", CardField::WorkStreet, CardField::WorkCity,
               CardField::WorkState, CardField::WorkPostalCode, CardField::WorkCountry, CardField::WorkPoBox);
    PutAddress(card, c.otherAddress, "Other address", CardField::OtherStreet, CardField::OtherCity,
               CardField::OtherState, CardField::OtherPostalCode, CardField::OtherCountry,
               CardField::OtherPoBox);
    // Index i of this array matches index i of strCustomField, so the loop bound of 4 has to stay
    // equal to both sizes.
    const CardField custom[] = {CardField::Custom1, CardField::Custom2, CardField::Custom3,
                                CardField::Custom4};
    for (int i = 0; i < 4; ++i)
        card.Set(custom[i], c.strCustomField[i]);
    card.Set(CardField::Spouse, c.strSpouse);
    card.Set(CardField::Manager, c.strManager);
    card.Set(CardField::ReferredBy, c.strReferredBy);
    card.Set(CardField::Children, c.strChild);
    card.Set(CardField::WebPage, c.strWebPage);
    card.Set(CardField::Birthday, c.strBirthday);
    card.Set(CardField::Anniversary, c.strAnniversary);
    card.Set(CardField::Notes, c.strNotes);
    // These labelled details come before the photos and the contact's more-detail lines, so they
    // appear first among the card's more details.
    card.AddMoreDetail("Phonetic middle name", c.strPhoneticMiddleName);
    card.AddMoreDetail("Categories", c.strCategories);
    // The picture goes to the contact's picture, never into its notes as text; a link is not fetched,
    // and the save names it.
    std::vector<ContactPhoto> photos = c.arrPhotos;
    if (!c.strPhoto.empty())
        photos.push_back(ContactPhotoFromText(c.strPhoto));
    for (ContactPhoto& photo : photos)
    {
        card.SetPicture(std::move(photo.strBytes));
        // Every photo gets both a picture and a left-out note for its link; nothing here checks
        // whether the link is empty.
        card.AddLeftOut(LeftOutPhotoNote(photo.strLink));
    }
    // Each line is split at its first ": " into a label and a value, and colon + 2 skips both the
    // colon and the space. For example, "Hobby: chess" becomes label "Hobby" with value "chess",
    // "a: b: c" becomes "a" with "b: c", and "chess" with no separator goes under "Other".
    for (const std::string& line : c.arrMoreDetails)
    {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            card.AddMoreDetail("Other", line);
        else
            card.AddMoreDetail(line.substr(0, colon), line.substr(colon + 2));
    }
    // A book's cards are all held until it is saved: the room left by appending goes back.
    card.ShrinkToFit();
    return card;
}

} // namespace velquin
