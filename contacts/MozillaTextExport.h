// The tab-separated text export of a Mozilla-family address book (Mozilla Mail, SeaMonkey, Thunderbird;
// "*.txt" or "*.tab"): one card per line, built through the Thunderbird card builder. The clients write
// no mailing lists into it.
//
// The columns come in the clients' fixed order. Mozilla Mail and the suite write no header line and 36
// columns: First Name, Last Name, Display Name, Nickname, Primary Email, Secondary Email, Work Phone,
// Home Phone, Fax Number, Pager Number, Mobile Number, Home Address, Home Address 2, Home City, Home
// State, Home ZipCode, Home Country, Work Address, Work Address 2, Work City, Work State, Work ZipCode,
// Work Country, Job Title, Department, Organization, Web Page 1, Web Page 2, Birth Year, Birth Month,
// Birth Day, Custom 1 to 4, Notes (and a tab after the last). Later clients write a header line of
// those names in the user's language, with a 37th column, Screen Name, after Secondary Email. A value
// that holds a tab, a comma, a quote or a line break is quoted, a quote doubled.
#pragma once

#include "contacts/ContactCard.h"

#include <cstddef>
#include <string_view>

namespace velquin
{

// A record of this many fields or more is what these clients write.
constexpr size_t kMozillaTextMinColumns = 30;
// A record whose empty fields after its last value are left out (as an export edited in a spreadsheet
// or a text editor is saved) still holds the name and e-mail columns, the first five.
constexpr size_t kMozillaTextTrimmedMinColumns = 5;

// Reads the export. The first line is a header when it names known columns (the English names above;
// the columns are then taken by name, unknown ones kept under their header as MoreDetails lines) or when
// every one of at least kMozillaTextMinColumns fields holds text, as a header in another language does
// (the columns are then taken by position: 37 in the later order, else the suite's). A line that is not
// UTF-8 is read as Windows-1252. Issues: "NotUtf8Line", "StrayQuote" (repairs), "EmptyRecord" (a
// line of empty fields, left out) and "ShortRecord" (fewer fields than the columns; the rest are empty).
AddressBookContents ReadMozillaTextExport(std::string_view bytes);

} // namespace velquin
