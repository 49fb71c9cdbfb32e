// The cards of the contacts view for an address book: one per contact, then one per mailing list, each
// with the labelled lines of its fields.
#pragma once

#include "contacts/ContactCard.h"
#include "records/ContactsDetailsData.h"

#include <string>
#include <vector>

namespace velquin
{

// Stores the line in the first of the card's seven lines that is empty; an eighth line is not kept
// there (m_strDetails has every line).
void AddContactLine(ContactsDetailsData* card, const std::string& line);

// The view's cards of a book: every contact (named by its title, one line per field that holds text, in
// the order of the view's label table, then the lines of MoreDetails), then every list (named by its
// name, one "Email Address :" line per member that has an address).
std::vector<ContactsDetailsData> BuildContactRows(const std::vector<ContactCard>& cards,
                                                  const std::vector<ContactList>& lists);

// The address a list member is written with: its first e-mail address of the three; empty when none.
const std::string& MemberAddress(const ContactCard& card);

} // namespace velquin
