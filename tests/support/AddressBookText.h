// Address-book contents as short text for the tests' tables: one line per card ("Title <Email1>") and
// per list ("list Name: member, member"), and the issue codes.
#pragma once

#include "contacts/ContactCard.h"

#include <string>

namespace velquin::test
{

inline std::string BookText(const AddressBookContents& book)
{
    std::string out;
    for (const ContactCard& card : book.arrCards)
        out += card.Title() + " <" + card.Get(CardField::Email1) + ">\n";
    for (const ContactList& list : book.arrLists)
    {
        out += "list " + list.strName + ":";
        for (size_t i = 0; i < list.arrMembers.size(); ++i)
            out += (i ? ", " : " ") + book.arrCards.at(list.arrMembers[i]).Title();
        out += "\n";
    }
    return out;
}

inline std::string IssueCodes(const AddressBookContents& book)
{
    std::string out;
    for (const ContactReadIssue& issue : book.arrIssues)
        out += (out.empty() ? "" : ",") + issue.strCode;
    return out;
}

// The card's fields as "Field=value" lines, in the order of CardField.
inline std::string CardFields(const ContactCard& card)
{
    std::string out;
    for (int f = 0; f < int(CardField::Count); ++f)
        if (!card.Get(CardField(f)).empty())
            out += std::string(CardFieldName(CardField(f))) + "=" + card.Get(CardField(f)) + "\n";
    return out;
}

} // namespace velquin::test
