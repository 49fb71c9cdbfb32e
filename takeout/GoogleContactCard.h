// A Google contact as the contact card that the contacts view and the contact writer take, so that a
// Takeout contact is shown and saved by the same code as every other address book's cards.
#pragma once

#include "contacts/ContactCard.h"
#include "contacts/GoogleContact.h"

#include <string>
#include <string_view>

namespace velquin
{

// Every field that has a card field goes there; what has none (phonetic middle name, categories, an
// address written only as one text beside its parts, and the contact's more details) goes to the card's
// more details with its label, so nothing is dropped. A photo the card holds becomes its picture; one
// it only links to is left out, and named.
ContactCard GoogleContactCard(const GoogleContact& contact);

// A contact date for the view: "1990-05-17" and "19900517" as "17 May 1990", "--05-17" and "--0517" as
// "17 May"; any other text as it stands.
std::string FormatContactDate(std::string_view text);

} // namespace velquin
