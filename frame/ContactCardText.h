// The texts of one contact card, built without a window: the header (the name, cut to fit the card),
// the body (one line per value, each cut with ".." when it would run past the card) and the
// description (the detail text). Lengths count characters, not bytes, so a cut never splits a
// character of a non-Latin name.
#pragma once

#include "frame/FrameRecords.h"

#include <string>

namespace velquin
{

struct ContactCardText
{
    bool bGroup = false; // a contact group: the group picture and the wider indents
    std::string strHeader;
    std::string strBody;
    std::string strDescription;
};

ContactCardText FormatCard(const ContactsDetailsData& contact);

} // namespace velquin
