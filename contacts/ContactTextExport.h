// The comma-separated address-book export of the MBX clients (PocoMail's "Address Book" text file):
// its contact and group records read from the bytes, and the card of one contact record.
//
// Each record is one CSV record whose fields end with a flag triple: "0,0,1," for a contact, "1,0,1," for
// a group. A contact's fields stand in fixed columns (nickname, display name, e-mail, notes, ... see
// ContactCardFromExport). A group's second field is its name and its third field holds its members, each
// again a contact's fields followed by "0,0,1,", as CSV text quoted once more inside the group's record.
#pragma once

#include "contacts/ContactCard.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

struct ContactExportRecord
{
    std::string strGroup;               // the group the contact is a member of; empty outside every group
    std::vector<std::string> arrFields; // by column, UTF-8, as written (quotes and blanks kept)
    size_t nOffset = 0;                 // of the export record it came from
};

struct ContactTextExport
{
    std::vector<std::string> arrGroups;          // every group's name in file order, members or not
    std::vector<ContactExportRecord> arrRecords; // contacts and group members in file order
    // What was repaired: "NotUtf8Line" (a line read as Windows-1252) and "StrayQuote" (a quote read as
    // text so that its field ends with its line).
    std::vector<ContactReadIssue> arrIssues;
};

// Reads the export. Fields are split by a CSV reader at each nesting level, so values keep their
// quotes, commas, line breaks and blanks; a line that is not UTF-8 is read as Windows-1252. A record
// without a flag triple is a contact whose fields are all its own. Any bytes read.
ContactTextExport ReadContactTextExport(std::string_view bytes);

// The card of one contact record's fields.
ContactCard ContactCardFromExport(const std::vector<std::string>& fields);

// The cards of one group ("" for the contacts outside every group), in file order. A record that gives
// neither a name (display, first or last), a company nor an e-mail address is no contact and is
// reported as an issue instead; a record that repeats an earlier one of its group field for field is
// read once.
AddressBookContents ExportGroupContents(const ContactTextExport& read, std::string_view group);

// Reads the export file (opened read-only) and gives the cards of one group; strError when the file
// cannot be read.
AddressBookContents ReadContactTextFile(const std::filesystem::path& path, std::string_view group);

} // namespace velquin
