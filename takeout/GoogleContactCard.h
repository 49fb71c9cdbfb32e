// A Google contact as the contact card that the contacts view and the contact writer take, so that a
// Takeout contact is shown and saved by the same code as every other address book's cards.
#pragma once

#include "contacts/ContactCard.h"
#include "contacts/GoogleContact.h"

#include <string>

namespace velquin
{

// Every field that has a card field goes there; what has none (phonetic middle name, categories, an
// address written only as one text beside its parts, and the contact's more details) goes to the card's
// more details with its label, so nothing is dropped. A photo the card holds becomes its picture; one
// it only links to is left out, and named.
ContactCard GoogleContactCard(const GoogleContact& contact);

} // namespace velquin
