// Address-book contents as short text for the tests' tables: one line per card ("Title <Email1>") and
// per list ("list Name: member, member"), and the issue codes.
#pragma once

#include "contacts/ContactCard.h"
#include "tests/support/RunTool.h"

#include <filesystem>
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
        out += (out.empty() ? "" : ",") + std::string(RepairCodeName(issue.code));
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

// The cards of a vCard file as python3-vobject reads them, one line each (tests/contacts/vcard_facts.py);
// exit status and text of the run.
inline ToolOutput VCardFactsByVobject(const std::filesystem::path& file)
{
    return RunTool("/usr/bin/python3 " +
                   ShellQuote(std::filesystem::path(VELQUIN_SOURCE_DIR) / "tests/contacts/vcard_facts.py") +
                   " " + ShellQuote(file));
}

} // namespace velquin::test
