// Google contacts from the vCard files of a Takeout export. Google writes vCard 3.0 with Apple's grouped
// labels ("item1.X-ABDATE:2010-06-01" with "item1.X-ABLabel:_$!<Anniversary>!$_"); other vCards of any
// version read as well. The cards come from the program's one vCard reader (CVCardParser).
#pragma once

#include "contacts/GoogleContact.h"
#include "contacts/VCardParser.h"

#include <string_view>
#include <vector>

namespace velquin
{

// Properties are matched by their names, never by text inside another line, and read with their escapes
// resolved (a NOTE keeps every line). The type of a typed value is its TYPE values together with the
// label of its group; where it goes is told in GoogleContact.h. N fills family, given, middle, prefix and
// suffix by position, ORG the company (its first part) and department (the rest), TITLE the job title,
// BDAY, ANNIVERSARY and X-ABDATE the dates (whole, as written), CATEGORIES the categories; any other
// property with a value, but for the card's own bookkeeping (VERSION, PRODID, UID, REV, labels), goes to
// more details.
GoogleContact GoogleContactFromVCard(const VCard& vcard);

// Every card of a .vcf file's text, in file order; the issues the vCard reader met when issues is given.
// (The reader's ReadVCardFile reads a file through this.)
std::vector<GoogleContact> ReadGoogleVCards(std::string_view text, std::vector<VCardIssue>* issues = nullptr);

} // namespace velquin
