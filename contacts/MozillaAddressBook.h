// The address books Mozilla Mail leaves in a folder: its LDIF export and its tab-separated text export.
// Both share the ".txt" name with the mail files of the same folder (an LDIF export may also be
// ".ldif" or ".ldi", a text export ".tab"), so a book is told by its content, never by its name.
#pragma once

#include "contacts/ContactCard.h"

#include <filesystem>
#include <string_view>

namespace velquin
{

enum class MozillaBookFormat
{
    None,   // no address book of these two kinds
    Ldif,   // see LdifAddressBook
    TabText // see MozillaTextExport
};

// The kind of book the first bytes of a file make: LDIF when, after blank and comment lines, the first
// line is a "version:" or "dn:" line; the text export when the first record has at least
// kMozillaTextMinColumns tab-separated fields (no mail's first line has), or at least
// kMozillaTextTrimmedMinColumns with no colon before its first tab (a mail's first line with tabs is a
// header field). None for anything else.
MozillaBookFormat DetectMozillaBook(std::string_view head);

// The same for a regular file, from its first 64 KiB; None when it cannot be read.
MozillaBookFormat DetectMozillaBookFile(const std::filesystem::path& path);

// True for the names an address-book export of these clients can have: ".txt", ".tab", ".ldif", ".ldi".
bool HasMozillaBookExtension(const std::filesystem::path& path);

// Reads the book by the kind its content shows; strError when the file cannot be read or is neither.
AddressBookContents ReadMozillaAddressBookFile(const std::filesystem::path& path);

} // namespace velquin
