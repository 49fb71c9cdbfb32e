// The reader of a Thunderbird-family SQLite address book ("abook.sqlite"): its cards (tables cards and
// properties, each card a vCard in its "_vCard" property, or the card properties themselves in books
// written before vCards) and its mailing lists (tables lists and list_cards).
//
// The book is the user's and stays as it is:
//  1. It is opened read-only through a URI and never created (SQLITE_OPEN_READONLY, mode=ro).
//  2. A book in WAL mode with a "-wal" file beside it is copied with that file into the run's private
//     folder and read there, so that reading creates no "-shm" beside the user's book and still sees
//     every committed change; without a "-wal" file it is read as immutable.
//  3. A book the running client holds locked is read as immutable (immutable=1) instead of waiting.
#pragma once

#include "contacts/ContactCard.h"

#include <filesystem>

namespace velquin
{

// Reads the book. Cards come in the order of their first property, lists in table order, members in
// the order of list_cards. A file that is no SQLite database, or has no table properties, gives strError
// and nothing else; a database that fails part-way keeps what was read, with an issue (bLoss) that names
// SQLite's error. A card with a "_vCard" property takes its fields from the vCard; the older properties
// of the same card fill only the fields the vCard left empty. CPreviewContact::ReadAddressBookDatabase,
// whose cards and lists (m_vecSqliteContacts, m_vecSqliteLists) the view and the save took from it: they
// take them from the result.
AddressBookContents ReadAddressBookDatabaseFile(const std::filesystem::path& path);

} // namespace velquin
