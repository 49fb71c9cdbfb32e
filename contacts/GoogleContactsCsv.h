// Google contacts from the contacts CSV of a Takeout export. Google's column names changed over the
// years ("Given Name" and "First Name", "E-mail 1 - Type" and "E-mail 1 - Label", "Organization 1 -
// Name" and "Organization Name"); each is known by an alias table, and the address-book CSV of the
// Thunderbird family ("Primary Email", "Work Phone", "Home City"...) reads by the same table.
#pragma once

#include "contacts/ContactCard.h"
#include "contacts/GoogleContact.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

struct GoogleCsvContents
{
    std::vector<std::string> arrColumns;    // the header row's names as the file writes them
    std::vector<GoogleContact> arrContacts; // one a record, in file order; a record of empty fields is none
    // Repairs of the text (bLoss false), by the offset of their first place: bad UTF-8, one issue with
    // its count; a stray quote, with the record it damaged (its number, the header counted) and, when
    // that record is a contact, the contact's position in nCard (those of other records are counted as
    // one issue).
    std::vector<ContactReadIssue> arrIssues;
};

// The header names are matched without regard to case and blanks around them. Numbered groups ("Phone 2
// - Type" with "Phone 2 - Value", the address columns of "Address 1 - ...") are read as one typed value
// each, wherever their columns stand, and placed as GoogleContact.h says; a value of several parts
// ("a@x ::: b@y") is several values of its type. A field of a column that no rule knows, and a field past
// the last column, goes to more details with its column name, so that nothing is dropped.
// (The reader's ReadGoogleContactsCsv and ApplyGoogleCsvColumn.)
GoogleCsvContents ReadGoogleContactsCsv(std::string_view text);

// The same, each contact handed to each as it is made instead of kept in arrContacts (which stays
// empty), and each record's fields freed once read: a big file is never held as records and contacts at
// once, beside what each makes of them.
GoogleCsvContents ReadGoogleContactsCsv(std::string_view text,
                                        const std::function<void(GoogleContact&&)>& each);

} // namespace velquin
