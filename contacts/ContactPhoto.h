// A contact's photo as an address book gives it: the picture itself, carried inside the card (base64,
// a data: URI), or a link to a picture kept elsewhere, which the program never fetches.
#pragma once

#include "contacts/VCardParser.h"

#include <string>
#include <string_view>

namespace velquin
{

struct ContactPhoto
{
    std::string strBytes; // the picture's bytes; empty when the card carries none
    std::string strLink;  // the link the card gives instead, or a value that is no picture
};

// The PHOTO property of a vCard: ENCODING=b or BASE64 (vCard 2.1 and 3.0) and a data: URI (vCard 4.0)
// give the bytes; any other value (VALUE=URI, a bare address) is a link.
ContactPhoto ContactPhotoFromVCard(const VCardProperty& photo);
// A photo given as one text (a data: URI, or an address, as a contacts CSV writes it).
ContactPhoto ContactPhotoFromText(std::string_view value);

// The note a save gives a photo it could not keep (a link, which is not fetched); empty when there is
// none.
std::string LeftOutPhotoNote(const std::string& link);

} // namespace velquin
