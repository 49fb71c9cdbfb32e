// An address-book card from a vCard: the mapping of the vCard properties that a Thunderbird-family book
// stores (FN, N, EMAIL, TEL, ADR, ORG, URL, BDAY, NOTE...) onto the card model.
#pragma once

#include "contacts/ContactCard.h"
#include "contacts/VCardParser.h"

namespace velquin
{

// Each property is matched by its name, never by text inside another line, and read with its escapes
// resolved. Where a vCard holds more of a kind than a card has fields (a fourth e-mail address, a second
// home address), the rest go to MoreDetails in their order of preference, so nothing is dropped:
//  - EMAIL in the order of PREF (then of the text) into E-mail 1, 2, 3;
//  - TEL by its types: fax (home, work, or neither), pager, cell, main, work (two), home (two), else the
//    other phone; the number with its blanks and a "tel:" prefix removed;
//  - ADR by type (work, home, else other); the street with the extended address as its second line;
//  - URL by type: work and home web pages, else the web page;
//  - IMPP and the X-... chat names into the IM address.
ContactCard ContactCardFromVCard(const VCard& vcard);

} // namespace velquin
