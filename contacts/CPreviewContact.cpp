// The contact writer: the fields of a contact save request onto the contact properties of our store, in
// a fixed order, so that where two fields feed one property the later one wins; the list writer; and the
// handing on of a whole address book's cards and lists, in book order, to the sink that writes them.
#include "contacts/CPreviewContact.h"

#include "contacts/AddressBookDatabase.h"
#include "contacts/ContactRows.h"
#include "mapi/ContactItem.h"
#include "platform/AsciiText.h"
#include "platform/CRdoError.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace velquin
{
namespace
{

struct FieldWrite
{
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

bool IsNamePartField(ContactField field)
{
    return field == ContactField::Title || field == ContactField::Suffix;
}

} // namespace

MapiMessage CPreviewContact::BuildContact(ItemSaveRequest& request)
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
            const std::string& text = c->*w.member;
            // Some books keep "0" in an empty prefix or suffix column; it is no name part.
            if (text.empty() || (IsNamePartField(w.field) && text == "0"))
                continue;
            SetContactField(item, w.field, text);
        }
        if (c->m_dtBirthday.IsValid() && c->m_dtBirthday.Days() != 0)
            SetContactBirthday(item, c->m_dtBirthday);
        if (c->m_dtAnniversary.IsValid() && c->m_dtAnniversary.Days() != 0)
            SetContactAnniversary(item, c->m_dtAnniversary);
        SetContactPicture(item, Bytes(c->m_strPicture.begin(), c->m_strPicture.end()));
        for (const ItemRepair& note : c->m_arrRepairNotes)
            item.AddRepairNote(note);
    }
    if (const SaveItemContext* context = request.m_pContext)
    {
        if (!context->m_strSubject.empty())
        {
            item.Props().SetText(PR_SUBJECT, context->m_strSubject);
            item.Props().SetText(PR_NORMALIZED_SUBJECT, context->m_strSubject);
        }
        if (!context->m_strBody.empty())
            item.Props().SetText(PR_BODY, context->m_strBody);
    }
    CompleteContact(item);
    return item;
}

bool YieldBookItems(const AddressBookContents& book, const std::string& what, bool withLists,
                    NodeItemSink& sink, const BookItemsRun& run)
{
    if (!book.strError.empty())
        sink.Failed(what + ": not read: " + book.strError);
    std::map<size_t, std::vector<ItemRepair>> cardRepairs, listRepairs;
    for (const ContactReadIssue& issue : book.arrIssues)
    {
        if (issue.nCard >= 0)
            cardRepairs[size_t(issue.nCard)].push_back(issue.Repair());
        else if (issue.nList >= 0 && withLists)
            AddRepair(listRepairs[size_t(issue.nList)], issue.Repair());
        else if (issue.bLoss && issue.OfBook())
            sink.Failed(what + ": " + issue.Text(), std::max<int64_t>(issue.nItems, 1));
        else if (run.log)
            run.log(issue.Text());
    }
    static const std::vector<ContactList> kNoLists;
    return YieldContactsAndLists(book.arrCards, withLists ? book.arrLists : kNoLists, cardRepairs,
                                 listRepairs, sink, run);
}

int64_t BookItemCount(const AddressBookContents& book, bool withLists)
{
    int64_t items = int64_t(book.arrCards.size()) + (withLists ? int64_t(book.arrLists.size()) : 0);
    if (!book.strError.empty())
        ++items;
    for (const ContactReadIssue& issue : book.arrIssues)
        if (issue.OfBook() && issue.bLoss)
            items += std::max<int64_t>(issue.nItems, 1);
    return items;
}

void CPreviewContact::SaveContact(IMessageFolder& folder, ItemSaveRequest& request, SaveOutcome& outcome,
                                  const std::vector<ItemRepair>& repairs) const
{
    std::string name;
    try
    {
        if (!request.m_pContext)
            throw CRdoError(CRdoError::Code::BadArgument, "SaveContact", "the request has no item context");
        name = request.m_pContext->m_strSubject;
        MapiMessage item = BuildContact(request);
        if (name.empty())
            name = item.Props().GetText(PR_DISPLAY_NAME);
        folder.SaveMessage(item, 0);
        // What reading the book repaired in the card, then what building the contact left out.
        std::vector<ItemRepair> notes = repairs;
        notes.insert(notes.end(), item.RepairNotes().begin(), item.RepairNotes().end());
        if (notes.empty())
            outcome.ItemSaved();
        else
            outcome.ItemSaved("contact \"" + name + "\" in folder \"" + folder.Name() + "\"", notes);
    }
    catch (const std::exception& e)
    {
        outcome.ItemFailed("contact", name, folder.Name(), e.what());
    }
}

void CPreviewContact::SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request,
                                           SaveOutcome& outcome, const std::vector<ItemRepair>& repairs) const
{
    const SaveItemContext* context = request.m_pContext;
    const std::string name = context ? context->m_strSubject : std::string();
    try
    {
        MapiMessage item;
        item.Props().SetText(PR_MESSAGE_CLASS, "IPM.DistList");
        request.m_nMessageFlags = 1;
        item.Props().SetLong(PR_MESSAGE_FLAGS, 1);
        for (const DIST_List& member : m_arrDistLists)
            AddDistListMember(item, member.m_strName, member.m_strAddress);
        CompleteDistList(item);
        if (!name.empty())
            SetDistListName(item, name);
        if (context && !context->m_strBody.empty())
            item.Props().SetText(PR_BODY, context->m_strBody);
        folder.SaveMessage(item, 0);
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

void CPreviewContact::FillContactSave(const ContactCard& card, ContactSaveDetails& d,
                                      SaveItemContext& context)
{
    struct Copy
    {
        CardField field;
        std::string ContactSaveDetails::*target;
    };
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

    std::string more = card.Get(CardField::MoreDetails);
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
    date(CardField::Birthday, d.m_dtBirthday, "Birthday");
    date(CardField::Anniversary, d.m_dtAnniversary, "Anniversary");

    d.m_strPicture = card.Picture();
    d.m_arrRepairNotes = card.LeftOut();
    context.m_strSubject = card.Title();
    context.m_strBody = card.Get(CardField::Notes);
    if (!more.empty())
        context.m_strBody += (context.m_strBody.empty() ? "" : "\n\n") + more;
}

void CPreviewContact::SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request,
                                           const std::vector<DIST_List>& members, SaveOutcome& outcome,
                                           const std::vector<ItemRepair>& repairs)
{
    m_arrDistLists = members;
    SaveDistributionList(folder, request, outcome, repairs);
}

bool YieldContactsAndLists(const std::vector<ContactCard>& cards, const std::vector<ContactList>& lists,
                           const std::map<size_t, std::vector<ItemRepair>>& cardRepairs,
                           const std::map<size_t, std::vector<ItemRepair>>& listRepairs, NodeItemSink& sink,
                           const BookItemsRun& run)
{
    static const std::vector<ItemRepair> kNoRepairs;
    for (size_t i = 0; i < cards.size(); ++i)
    {
        if (run.stopped && run.stopped())
            return false;
        SaveItemContext context;
        ContactSaveDetails details;
        CPreviewContact::FillContactSave(cards[i], details, context);
        ItemSaveRequest request;
        request.m_pContext = &context;
        request.m_pContact = &details;
        request.m_nItemKind = 9;
        const auto repairs = cardRepairs.find(i);
        sink.Contact(request, repairs == cardRepairs.end() ? kNoRepairs : repairs->second);
        if (run.progress)
            run.progress();
    }
    std::vector<DIST_List> members;
    for (size_t l = 0; l < lists.size(); ++l)
    {
        const ContactList& list = lists[l];
        if (run.stopped && run.stopped())
            return false;
        SaveItemContext context;
        context.m_strSubject = list.strName;
        context.m_strBody = list.strDescription;
        if (!list.strNickName.empty())
            context.m_strBody +=
                (context.m_strBody.empty() ? "" : "\n") + std::string("Nickname: ") + list.strNickName;
        members.clear();
        for (uint32_t member : list.arrMembers)
            if (member < cards.size())
                members.push_back({cards[member].Title(), MemberAddress(cards[member]), {}});
        ItemSaveRequest request;
        request.m_pContext = &context;
        request.m_nItemKind = 14;
        const auto repairs = listRepairs.find(l);
        sink.DistributionList(request, members, repairs == listRepairs.end() ? kNoRepairs : repairs->second);
        if (run.progress)
            run.progress();
    }
    return true;
}

AddressBookContents StashBook(AddressBookContents book, std::vector<ContactCard>& cards,
                              std::vector<ContactList>& lists)
{
    cards = std::move(book.arrCards);
    lists = std::move(book.arrLists);
    book.arrCards.clear();
    book.arrLists.clear();
    return book;
}

AddressBookContents CPreviewContact::ReadAddressBookDatabase(const std::filesystem::path& path)
{
    return StashBook(ReadAddressBookDatabaseFile(path), m_vecSqliteContacts, m_vecSqliteLists);
}

} // namespace velquin
