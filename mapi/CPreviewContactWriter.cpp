// The contact writer: the fields of a contact save request onto the contact properties of our store, in
// a fixed order, so that where two fields feed one property the later one wins; and the list writer.
#include "mapi/CPreviewContactWriter.h"

#include "mapi/ContactItem.h"
#include "platform/CRdoError.h"

namespace velquin
{
namespace
{

// Pairs one text member of ContactSaveDetails with the contact property it feeds; BuildContact
// walks the table below in order and reads each member through the pointer.
struct FieldWrite
{
    // Pointer to member, read as c->*member, so a single loop covers every string field without
    // naming each one.
    std::string ContactSaveDetails::*member;
    ContactField field;
};

// The order of writing. The business street follows the one-text work address, the home street the
// one-text home address, and the other address's street from the postal address follows the street
// part, so the more specific text wins where both are given.
const FieldWrite kFieldWrites[] = {
    {&ContactSaveDetails::m_strAccount, ContactField::Account},
    {&ContactSaveDetails::m_strWorkAddress, ContactField::BusinessAddressStreet},
    {&ContactSaveDetails::m_strBusinessCity, ContactField::BusinessAddressCity},
    {&ContactSaveDetails::m_strBusinessCountry, ContactField::BusinessAddressCountry},
    {&ContactSaveDetails::m_strBusinessFax, ContactField::BusinessFaxNumber},
    {&ContactSaveDetails::m_strBusinessWebsite, ContactField::BusinessHomePage},
    {&ContactSaveDetails::m_strHomeWebsite, ContactField::PersonalHomePage},
    {&ContactSaveDetails::m_strWorkPhone, ContactField::BusinessTelephoneNumber},
    {&ContactSaveDetails::m_strBusinessTelephone, ContactField::Business2TelephoneNumber},
    {&ContactSaveDetails::m_strBusinessPoBox, ContactField::BusinessAddressPostOfficeBox},
    {&ContactSaveDetails::m_strBusinessPostalCode, ContactField::BusinessAddressPostalCode},
    {&ContactSaveDetails::m_strBusinessState, ContactField::BusinessAddressState},
    {&ContactSaveDetails::m_strBusinessStreet, ContactField::BusinessAddressStreet},
    {&ContactSaveDetails::m_strDepartment, ContactField::Department},
    {&ContactSaveDetails::m_strFullName, ContactField::FullName},
    {&ContactSaveDetails::m_strDisplayName, ContactField::FileAs},
    {&ContactSaveDetails::m_strWebPage, ContactField::WebPage},
    {&ContactSaveDetails::m_strHomeAddress, ContactField::HomeAddressStreet},
    {&ContactSaveDetails::m_strHomeCity, ContactField::HomeAddressCity},
    {&ContactSaveDetails::m_strHomeCountry, ContactField::HomeAddressCountry},
    {&ContactSaveDetails::m_strHomeFax, ContactField::HomeFaxNumber},
    {&ContactSaveDetails::m_strHomePhone, ContactField::HomeTelephoneNumber},
    {&ContactSaveDetails::m_strHomePhone2, ContactField::Home2TelephoneNumber},
    {&ContactSaveDetails::m_strHomePoBox, ContactField::HomeAddressPostOfficeBox},
    {&ContactSaveDetails::m_strHomePostalCode, ContactField::HomeAddressPostalCode},
    {&ContactSaveDetails::m_strHomeState, ContactField::HomeAddressState},
    {&ContactSaveDetails::m_strHomeStreet, ContactField::HomeAddressStreet},
    {&ContactSaveDetails::m_strPhoneticFirstName, ContactField::YomiFirstName},
    {&ContactSaveDetails::m_strPhoneticLastName, ContactField::YomiLastName},
    {&ContactSaveDetails::m_strImAddress, ContactField::InstantMessagingAddress},
    {&ContactSaveDetails::m_strCallbackPhone, ContactField::CallbackTelephoneNumber},
    {&ContactSaveDetails::m_strJobTitle, ContactField::JobTitle},
    {&ContactSaveDetails::m_strProfession, ContactField::Profession},
    {&ContactSaveDetails::m_strLocation, ContactField::Location},
    {&ContactSaveDetails::m_strManagerName, ContactField::ManagerName},
    {&ContactSaveDetails::m_strMiddleName, ContactField::MiddleName},
    {&ContactSaveDetails::m_strLastName, ContactField::LastName},
    {&ContactSaveDetails::m_strPrefix, ContactField::Title},
    {&ContactSaveDetails::m_strMobilePhone, ContactField::MobileTelephoneNumber},
    {&ContactSaveDetails::m_strNickname, ContactField::NickName},
    {&ContactSaveDetails::m_strExtra1, ContactField::OtherAddressStreet},
    {&ContactSaveDetails::m_strPostalAddress, ContactField::OtherAddressStreet},
    {&ContactSaveDetails::m_strOtherCity, ContactField::OtherAddressCity},
    {&ContactSaveDetails::m_strOtherCountry, ContactField::OtherAddressCountry},
    {&ContactSaveDetails::m_strPhone, ContactField::OtherTelephoneNumber},
    {&ContactSaveDetails::m_strOtherPoBox, ContactField::OtherAddressPostOfficeBox},
    {&ContactSaveDetails::m_strOtherPostalCode, ContactField::OtherAddressPostalCode},
    {&ContactSaveDetails::m_strOtherState, ContactField::OtherAddressState},
    {&ContactSaveDetails::m_strPager, ContactField::PagerNumber},
    {&ContactSaveDetails::m_strPrimaryPhone, ContactField::PrimaryTelephoneNumber},
    {&ContactSaveDetails::m_strReferredBy, ContactField::ReferredBy},
    {&ContactSaveDetails::m_strSuffix, ContactField::Suffix},
    {&ContactSaveDetails::m_strSpouse, ContactField::Spouse},
    {&ContactSaveDetails::m_strEmail1, ContactField::Email1Address},
    {&ContactSaveDetails::m_strEmail2, ContactField::Email2Address},
    {&ContactSaveDetails::m_strEmail3, ContactField::Email3Address},
    {&ContactSaveDetails::m_strEmail1DisplayName, ContactField::Email1DisplayName},
    {&ContactSaveDetails::m_strEmail2DisplayName, ContactField::Email2DisplayName},
    {&ContactSaveDetails::m_strFirstName, ContactField::FirstName},
    {&ContactSaveDetails::m_strCompany, ContactField::CompanyName},
    {&ContactSaveDetails::m_strCustom1, ContactField::User1},
    {&ContactSaveDetails::m_strCustom2, ContactField::User2},
    {&ContactSaveDetails::m_strCustom3, ContactField::User3},
    {&ContactSaveDetails::m_strCustom4, ContactField::User4},
    {&ContactSaveDetails::m_strChildren, ContactField::Children},
    // The Opera and Mork books carry a fax number without saying whose; kept as the primary fax.
    {&ContactSaveDetails::m_strFax, ContactField::PrimaryFaxNumber},
};

// Only the Title property (fed by m_strPrefix) and Suffix count as name parts; only these two get
// the "0" filter in BuildContact.
bool IsNamePartField(ContactField field)
{
    return field == ContactField::Title || field == ContactField::Suffix;
}

} // namespace

// Builds the item in a fixed order: message class and read flag, then the table's fields, dates,
// picture and repair notes from m_pContact, then subject and body from m_pContext, and
// CompleteContact last. Either pointer may be null; the item then still gets its class, flag and
// completion. The request is changed, because its m_nMessageFlags is set.
MapiMessage CPreviewContactWriter::BuildContact(ItemSaveRequest& request)
{
    MapiMessage item;
    item.Props().SetText(PR_MESSAGE_CLASS, "IPM.Contact");
    // A written contact counts as read.
    request.m_nMessageFlags = 1;
    item.Props().SetLong(PR_MESSAGE_FLAGS, 1);

    if (const ContactSaveDetails* c = request.m_pContact)
    {
        for (const FieldWrite& w : kFieldWrites)
        {
            // Empty texts are skipped before the write, so an empty later entry never replaces an
            // earlier value for the same property, such as the business street after the work
            // address.
            const std::string& text = c->*w.member;
            // Some books keep "0" in an empty prefix or suffix column; it is no name part.
            if (text.empty() || (IsNamePartField(w.field) && text == "0"))
                continue;
            SetContactField(item, w.field, text);
        }
        // Both dates are skipped when invalid or when their day count is exactly 0, the OLE date
        // zero. A cleared date column therefore writes no birthday or anniversary.
        if (c->m_dtBirthday.IsValid() && c->m_dtBirthday.Days() != 0)
            SetContactBirthday(item, c->m_dtBirthday);
        if (c->m_dtAnniversary.IsValid() && c->m_dtAnniversary.Days() != 0)
            SetContactAnniversary(item, c->m_dtAnniversary);
        // Called even for an empty picture; the string's characters are copied byte for byte into
        // a Bytes buffer.
        SetContactPicture(item, Bytes(c->m_strPicture.begin(), c->m_strPicture.end()));
        // Repairs kept in the contact details travel on the item; SaveContact reads them back
        // through RepairNotes() after the save.
        for (const ItemRepair& note : c->m_arrRepairNotes)
            item.AddRepairNote(note);
    }
    if (const SaveItemContext* context = request.m_pContext)
    {
        // The one subject text goes into both PR_SUBJECT and PR_NORMALIZED_SUBJECT; an empty
        // subject leaves both unset.
        if (!context->m_strSubject.empty())
        {
            item.Props().SetText(PR_SUBJECT, context->m_strSubject);
            item.Props().SetText(PR_NORMALIZED_SUBJECT, context->m_strSubject);
        }
        if (!context->m_strBody.empty())
            item.Props().SetText(PR_BODY, context->m_strBody);
    }
    // Runs after every field, date and text is set, so it sees the finished item.
    CompleteContact(item);
    return item;
}

// Failures never escape: a missing context, a build error or a refused save all land in the catch
// and are counted through ItemFailed. Nothing is saved when the context is missing.
void CPreviewContactWriter::SaveContact(IMessageFolder& folder, ItemSaveRequest& request,
                                        SaveOutcome& outcome, const std::vector<ItemRepair>& repairs) const
{
    // Declared outside the try so the catch can report it; it is still empty when the failure
    // comes before the subject is read.
    std::string name;
    try
    {
        if (!request.m_pContext)
            throw CRdoError(CRdoError::Code::BadArgument, "SaveContact", "the request has no item context");
        name = request.m_pContext->m_strSubject;
        MapiMessage item = BuildContact(request);
        // With no subject, the built item's PR_DISPLAY_NAME names the contact in the outcome
        // instead.
        if (name.empty())
            name = item.Props().GetText(PR_DISPLAY_NAME);
        folder.SaveMessage(item, 0);
        // What reading the book repaired in the card, then what building the contact left out.
        std::vector<ItemRepair> notes = repairs;
        // The caller's repairs come first, then those the item collected while it was built. The
        // combined list decides which ItemSaved form is used.
        notes.insert(notes.end(), item.RepairNotes().begin(), item.RepairNotes().end());
        if (notes.empty())
            outcome.ItemSaved();
        else
            outcome.ItemSaved("contact \"" + name + "\" in folder \"" + folder.Name() + "\"", notes);
    }
    catch (const std::exception& e)
    {
        // Reports the name as far as it was known when the exception was thrown, which may be
        // empty.
        outcome.ItemFailed("contact", name, folder.Name(), e.what());
    }
}

// Unlike SaveContact, a null context is accepted here: the list is then saved with no name and no
// body. Members are added in the order of m_arrDistLists, and an empty vector gives a list with no
// members.
void CPreviewContactWriter::SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request,
                                                 SaveOutcome& outcome,
                                                 const std::vector<ItemRepair>& repairs) const
{
    const SaveItemContext* context = request.m_pContext;
    // Fixed before the try, so the catch reports the same name the outcome would have shown on
    // success.
    const std::string name = context ? context->m_strSubject : std::string();
    try
    {
        MapiMessage item;
        item.Props().SetText(PR_MESSAGE_CLASS, "IPM.DistList");
        request.m_nMessageFlags = 1;
        item.Props().SetLong(PR_MESSAGE_FLAGS, 1);
        for (const DIST_List& member : m_arrDistLists)
            AddDistListMember(item, member.m_strName, member.m_strAddress);
        // Completion runs before the name and body are set, so it does not see them.
        CompleteDistList(item);
        if (!name.empty())
            SetDistListName(item, name);
        if (context && !context->m_strBody.empty())
            item.Props().SetText(PR_BODY, context->m_strBody);
        folder.SaveMessage(item, 0);
        // Only the caller's repairs are reported; repair notes the item may collect are not read
        // back, unlike SaveContact.
        if (repairs.empty())
            outcome.ItemSaved();
        else
            outcome.ItemSaved("distribution list \"" + name + "\" in folder \"" + folder.Name() + "\"",
                              repairs);
    }
    catch (const std::exception& e)
    {
        outcome.ItemFailed("distribution list", name, folder.Name(), e.what());
    }
}

// Stores a copy of the members in m_arrDistLists and then delegates to the const overload. The
// copy is still there after the call returns, so a later call without members saves the same list
// again.
void CPreviewContactWriter::SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request,
                                                 const std::vector<DIST_List>& members, SaveOutcome& outcome,
                                                 const std::vector<ItemRepair>& repairs)
{
    m_arrDistLists = members;
    SaveDistributionList(folder, request, outcome, repairs);
}

} // namespace velquin
