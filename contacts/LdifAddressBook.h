// The LDIF export of a Mozilla-family address book (Mozilla Mail, SeaMonkey, Netscape, Thunderbird): its
// cards and mailing lists, built through the Thunderbird card builder, so an exported card maps onto an
// Outlook contact the way the same card does in the client's own book.
#pragma once

#include "contacts/ContactCard.h"

#include <string_view>

namespace velquin
{

// Reads the export from its bytes. An entry whose object classes include groupOfNames (or groupOfUniqueNames)
// is a mailing list: its cn is the name, its description the description, and each member line names a card
// by its dn (compared without regard to case or to blanks around "," and "="), else by the "mail=" part
// of the dn. Every other entry is a card: the attribute names the client writes and reads
// (givenName, sn, cn, mail, mozillaSecondEmail, mozillaHomeStreet, telephoneNumber, ...; the older
// xmozilla... and Netscape names too) go to their fields, a second value of one field and every
// attribute without a field are kept as "name: value" lines of MoreDetails, and the directory's own
// bookkeeping (objectclass, modifytimestamp, the mail format) is left out. Values are taken as they
// stand. Issues name what was repaired or left out: those of LdifReader, "BinaryValueSkipped" (a value
// that is no text, such as a photo), "EntryWithoutValues" and "ListMemberNotFound".
AddressBookContents ReadLdifAddressBook(std::string_view bytes);

} // namespace velquin
