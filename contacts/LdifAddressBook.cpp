// Mozilla LDIF entries onto cards and mailing lists.
#include "contacts/LdifAddressBook.h"

#include "contacts/LdifReader.h"
#include "contacts/ThunderbirdCardBuilder.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <unordered_map>

namespace velquin
{
namespace
{

using C = ThunderbirdColumn;

// The attribute names of each card property (lower case), as the Mozilla family's default attribute map
// writes and reads them, with the names of its older exports.
const std::unordered_map<std::string_view, ThunderbirdColumn>& AttributeColumns()
{
    // Built once, on the first call. Several names share a column, and AddCard keeps only the
    // first value it meets for each column. A later value, such as "sn" after "surname", goes to
    // MoreDetails under its name as written. Lookups use BaseName's result, so "givenName;lang-de"
    // finds "givenname".
    static const std::unordered_map<std::string_view, ThunderbirdColumn> columns = {
        {"givenname", C::FirstName},
        {"sn", C::LastName},
        {"surname", C::LastName},
        {"cn", C::DisplayName},
        {"commonname", C::DisplayName},
        {"mozillanickname", C::NickName},
        {"xmozillanickname", C::NickName},
        {"mail", C::PrimaryEmail},
        {"mozillasecondemail", C::SecondEmail},
        {"xmozillasecondemail", C::SecondEmail},
        {"nsaimid", C::ChatName},
        {"nscpaimscreenname", C::ChatName},
        {"telephonenumber", C::WorkPhone},
        {"homephone", C::HomePhone},
        {"facsimiletelephonenumber", C::FaxNumber},
        {"fax", C::FaxNumber},
        {"pager", C::PagerNumber},
        {"pagerphone", C::PagerNumber},
        {"mobile", C::CellularNumber},
        {"cellphone", C::CellularNumber},
        {"carphone", C::CellularNumber},
        {"mozillahomestreet", C::HomeAddress},
        {"homestreet", C::HomeAddress},
        {"mozillahomestreet2", C::HomeAddress2},
        {"mozillahomelocalityname", C::HomeCity},
        {"mozillahomestate", C::HomeState},
        {"mozillahomepostalcode", C::HomeZipCode},
        {"mozillahomecountryname", C::HomeCountry},
        {"street", C::WorkAddress},
        {"streetaddress", C::WorkAddress},
        {"postofficebox", C::WorkAddress},
        {"mozillaworkstreet2", C::WorkAddress2},
        {"l", C::WorkCity},
        {"locality", C::WorkCity},
        {"st", C::WorkState},
        {"region", C::WorkState},
        {"postalcode", C::WorkZipCode},
        {"zip", C::WorkZipCode},
        {"c", C::WorkCountry},
        {"countryname", C::WorkCountry},
        {"title", C::JobTitle},
        {"ou", C::Department},
        {"department", C::Department},
        {"departmentnumber", C::Department},
        {"orgunit", C::Department},
        {"o", C::Company},
        {"company", C::Company},
        {"mozillaworkurl", C::WebPage1},
        {"workurl", C::WebPage1},
        {"labeleduri", C::WebPage1},
        {"mozillahomeurl", C::WebPage2},
        {"homeurl", C::WebPage2},
        {"birthyear", C::BirthYear},
        {"birthmonth", C::BirthMonth},
        {"birthday", C::BirthDay},
        {"mozillaanniversaryyear", C::AnniversaryYear},
        {"mozillaanniversarymonth", C::AnniversaryMonth},
        {"mozillaanniversaryday", C::AnniversaryDay},
        {"mozillaspousename", C::SpouseName},
        {"mozillacustom1", C::Custom1},
        {"custom1", C::Custom1},
        {"mozillacustom2", C::Custom2},
        {"custom2", C::Custom2},
        {"mozillacustom3", C::Custom3},
        {"custom3", C::Custom3},
        {"mozillacustom4", C::Custom4},
        {"custom4", C::Custom4},
        {"description", C::Notes},
        {"notes", C::Notes},
    };
    return columns;
}

// The directory's bookkeeping, which no contact field wants: the entry's classes, when it changed, which
// mail format and which address the client prefers, the kinds of its telephone numbers.
bool IsBookkeeping(const std::string& name)
{
    // A linear search over these names for every attribute. LdifReader moves only an entry's first
    // dn into strDn, so "dn" here catches a dn line that stands later in the entry.
    static const std::string_view kNames[] = {
        "objectclass",
        "modifytimestamp",
        "mozillausehtmlmail",
        "xmozillausehtmlmail",
        "mozilladefaultemail",
        "mozillacardtype",
        "mozillapreferemail",
        "mozillaworkphonetype",
        "mozillahomephonetype",
        "mozillafaxnumbertype",
        "mozillapagernumbertype",
        "mozillacellularnumbertype",
        "dn",
    };
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// The attribute name without options, lower-cased.
std::string BaseName(std::string_view name)
{
    // A name without ';' is lowered whole, since find gives npos and substr then takes everything:
    // "CN" and "cn;lang-de" both give "cn".
    return LowerAscii(name.substr(0, name.find(';')));
}

// A dn compared as the directory compares it: case does not matter, and neither do blanks around the
// separators.
std::string NormalDn(std::string_view dn)
{
    std::string out;
    for (size_t i = 0; i < dn.size(); ++i)
    {
        const char c = dn[i];
        if (c == ' ' && (out.empty() || out.back() == ',' || out.back() == '=' ||
                         (i + 1 < dn.size() && (dn[i + 1] == ',' || dn[i + 1] == '=' || dn[i + 1] == ' '))))
            continue;
        out += LowerAsciiChar(c);
    }
    // A final space with nothing after it passes the loop's test, because no next character exists
    // and the last kept character is no separator, so it is removed here.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The address of a dn's "mail=" part, lower-cased; empty when it has none.
std::string MailOfDn(std::string_view dn)
{
    const std::string normal = NormalDn(dn);
    for (size_t start = 0; start < normal.size();)
    {
        const size_t comma = std::min(normal.find(',', start), normal.size());
        if (normal.compare(start, 5, "mail=") == 0 && comma > start + 5)
            return normal.substr(start + 5, comma - start - 5);
        start = comma + 1;
    }
    return std::string();
}

bool IsList(const LdifEntry& entry)
{
    // An entry is a list only through an objectClass value of groupOfNames or groupOfUniqueNames,
    // in any case. Every other entry, including one with no objectClass at all, becomes a card.
    return std::any_of(entry.arrAttributes.begin(), entry.arrAttributes.end(),
                       [](const LdifAttribute& a)
                       {
                           return BaseName(a.strName) == "objectclass" &&
                                  (EqualsAsciiNoCase(a.strValue, "groupOfNames") ||
                                   EqualsAsciiNoCase(a.strValue, "groupOfUniqueNames"));
                       });
}

// Cards are indexed as they arrive, while lists wait until Finish, because a member line may name
// a card that comes later in the file. m_byDn and m_byMail serve that lookup, and each maps to a
// card's index in m_out.arrCards.
class BookBuilder
{
public:
    void AddCard(const LdifEntry& entry)
    {
        ThunderbirdCardBuilder builder;
        // taken marks the columns already filled, so the first value of a column wins. A second
        // "mail", or a "surname" after "sn", joins more with its name as written.
        std::bitset<size_t(C::Count)> taken;
        std::vector<std::pair<std::string, std::string>> more;
        for (const LdifAttribute& attribute : entry.arrAttributes)
        {
            const std::string name = BaseName(attribute.strName);
            // KeepText is tested last because it records a BinaryValueSkipped issue as it answers.
            // A binary value is therefore reported only when the attribute is neither bookkeeping
            // nor empty.
            if (IsBookkeeping(name) || attribute.strValue.empty() || !KeepText(attribute))
                continue;
            const auto found = AttributeColumns().find(name);
            const C column = found == AttributeColumns().end() ? C::Unknown : found->second;
            // Each chat value goes to the builder with the label "AIM", without the taken check,
            // so a second one is not moved to MoreDetails.
            if (column == C::ChatName)
                builder.Add(column, attribute.strValue, "AIM");
            else if (column == C::Unknown || taken[size_t(column)])
                more.emplace_back(attribute.strName, attribute.strValue);
            else
            {
                taken[size_t(column)] = true;
                builder.Add(column, attribute.strValue);
            }
        }
        ContactCard card = builder.Finish();
        for (const auto& [label, value] : more)
            card.AddMoreDetail(label, value);
        // An entry with only bookkeeping, empty or binary values gets no index and no entry in the
        // maps, so a list member naming it is reported later as not found.
        if (card.Empty())
        {
            m_out.arrIssues.push_back(
                {RepairCode::EntryWithoutValues, entry.nOffset,
                 "the entry \"" + entry.strDn + "\" holds no contact field and is left out", false});
            return;
        }
        // The index is taken before push_back, so it is the card's position in arrCards, which
        // lists store as their members.
        const uint32_t index = uint32_t(m_out.arrCards.size());
        // Two cards of one dn: a member names the first, as the client's own import finds it.
        if (!entry.strDn.empty())
            m_byDn.emplace(NormalDn(entry.strDn), index);
        // Indexed by the card's first email, lower-cased. emplace keeps the first card with an
        // address, so a later card with the same address is never found by mail.
        if (const std::string& mail = card.Get(CardField::Email1); !mail.empty())
            m_byMail.emplace(LowerAscii(mail), index);
        m_out.arrCards.push_back(std::move(card));
    }

    void AddList(const LdifEntry& entry)
    {
        PendingList pending;
        pending.nOffset = entry.nOffset;
        // Only the first cn, nickname and description become list fields; a second one falls
        // through to strMore.
        for (const LdifAttribute& attribute : entry.arrAttributes)
        {
            const std::string name = BaseName(attribute.strName);
            // Member lines are taken before the bookkeeping, empty and binary checks. An empty
            // member is still recorded and later reported as not found, since no card is indexed
            // under an empty dn or address.
            if (name == "member" || name == "uniquemember")
                pending.arrMembers.push_back({attribute.strValue, attribute.nOffset});
            else if (IsBookkeeping(name) || attribute.strValue.empty() || !KeepText(attribute))
                continue;
            else if (name == "cn" && pending.list.strName.empty())
                pending.list.strName = attribute.strValue;
            else if ((name == "mozillanickname" || name == "xmozillanickname") &&
                     pending.list.strNickName.empty())
                pending.list.strNickName = attribute.strValue;
            else if ((name == "description" || name == "notes") && pending.list.strDescription.empty())
                pending.list.strDescription = attribute.strValue;
            else
                // A list has no other field: what else it carries stays readable in its description.
                pending.strMore +=
                    (pending.strMore.empty() ? "" : "\r\n") + attribute.strName + ": " + attribute.strValue;
        }
        // Example: description "Team" and an extra "mail: t@x" give "Team\r\nmail: t@x". Without a
        // description the result is just "mail: t@x".
        if (!pending.strMore.empty())
            pending.list.strDescription +=
                (pending.list.strDescription.empty() ? "" : "\r\n") + pending.strMore;
        // A list without a cn is named by its dn as written, which may itself be empty.
        if (pending.list.strName.empty())
            pending.list.strName = entry.strDn;
        m_lists.push_back(std::move(pending));
    }

    // The lists, their members found among all cards (a member may come after its list).
    AddressBookContents Finish(std::vector<ContactReadIssue> readerIssues)
    {
        // Every card is known by now, so each member can be looked up in full.
        // m_out.arrLists.size() before each push is the list's own index, which the issues carry
        // as nList.
        for (PendingList& pending : m_lists)
        {
            // The members that name no card are one repair of their list, with their count and first
            // places: a group of 100,000 such lines is one line of the outcome, and the list is saved.
            for (const auto& [dn, offset] : pending.arrMembers)
            {
                if (const auto card = FindMember(dn))
                    pending.list.arrMembers.push_back(*card);
                else
                    AddListIssue(m_out.arrIssues,
                                 {.code = RepairCode::ListMemberNotFound,
                                  .nOffset = offset,
                                  .strDetail = "the member \"" + dn + "\" of the list \"" +
                                               pending.list.strName + "\" is no card of the book",
                                  .nList = int64_t(m_out.arrLists.size())});
            }
            // A list is kept even when none of its members name a card.
            m_out.arrLists.push_back(std::move(pending.list));
        }
        // Reader issues come first and the builder's after them. stable_sort orders by offset but
        // keeps that order among equal offsets, so at one line a reader's BadBase64 stays before
        // the builder's BinaryValueSkipped.
        readerIssues.insert(readerIssues.end(), m_out.arrIssues.begin(), m_out.arrIssues.end());
        std::stable_sort(readerIssues.begin(), readerIssues.end(),
                         [](const ContactReadIssue& a, const ContactReadIssue& b)
                         { return a.nOffset < b.nOffset; });
        m_out.arrIssues = std::move(readerIssues);
        return std::move(m_out);
    }

private:
    struct PendingList
    {
        ContactList list;
        std::vector<std::pair<std::string, size_t>> arrMembers; // dn, offset of its line
        std::string strMore;
        size_t nOffset = 0;
    };

    std::optional<uint32_t> FindMember(const std::string& dn) const
    {
        if (const auto byDn = m_byDn.find(NormalDn(dn)); byDn != m_byDn.end())
            return byDn->second;
        if (const auto byMail = m_byMail.find(MailOfDn(dn)); byMail != m_byMail.end())
            return byMail->second;
        return std::nullopt;
    }

    // Not const, because a binary value adds its issue to m_out at the moment it is rejected.
    bool KeepText(const LdifAttribute& attribute)
    {
        if (!attribute.bBinary)
            return true;
        m_out.arrIssues.push_back({RepairCode::BinaryValueSkipped, attribute.nOffset,
                                   "attribute \"" + attribute.strName + "\": a value of " +
                                       std::to_string(attribute.strValue.size()) +
                                       " bytes that is no text is left out"});
        return false;
    }

    AddressBookContents m_out;
    std::vector<PendingList> m_lists;
    // Keys are NormalDn of each card's dn; m_byMail keys are its lower-cased first email.
    std::unordered_map<std::string, uint32_t> m_byDn;
    std::unordered_map<std::string, uint32_t> m_byMail;
};

} // namespace

AddressBookContents ReadLdifAddressBook(std::string_view bytes)
{
    LdifReader reader(bytes);
    BookBuilder book;
    LdifEntry entry;
    // Next resets entry on each call, so reusing one object carries nothing over between entries.
    while (reader.Next(entry))
    {
        if (IsList(entry))
            book.AddList(entry);
        else
            book.AddCard(entry);
    }
    // Issues() is read only after the last entry, so it holds every reader issue of the file,
    // copied into Finish's by-value parameter.
    return book.Finish(reader.Issues());
}

} // namespace velquin
