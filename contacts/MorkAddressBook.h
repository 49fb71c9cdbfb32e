// A Mork address book (".mab": "abook.mab", "history.mab", "impab.mab") read into cards and mailing
// lists: the rows of its card scope become cards, the rows of its list scope lists, whose "Address1",
// "Address2"... cells name their member cards.
#pragma once

#include "contacts/ContactCard.h"

#include <filesystem>
#include <string_view>

namespace velquin
{

// The largest book read; Thunderbird's own books stay far below it.
inline constexpr size_t kMaxMorkBookBytes = size_t(1) << 30;

// Reads the text of a book. The rows are those of the book's table of kind "...kind:pab" (every table
// but the "...kind:deleted" one when no table says its kind), in table order; every card row with any
// text is a card, duplicates and cards without an e-mail address included; every list row a list, in
// its order, each member once per "AddressN" cell in N's order, found by its card's row id (else its
// RecordKey). Never fails: what could not be read is in the issues.
AddressBookContents ReadMorkAddressBook(std::string_view text);

// Reads the book file (a regular file of at most kMaxMorkBookBytes, opened read-only); strError names
// the reason when it cannot be read. The profile reader's ParseMorkAddressBook, whose cards and lists
// (m_vecMorkContacts, m_vecMorkLists) the view and the save took from it: they take them from the result.
AddressBookContents ReadMorkAddressBookFile(const std::filesystem::path& path);

} // namespace velquin
