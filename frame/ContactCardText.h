// The texts of one contact card, built without a window: the header (the name, cut with "..." to fit the
// card), the body (one line per value, each cut with ".." when it would run past the card) and the
// description (the detail text). Lengths count characters, not bytes, so a cut never splits a
// character of a non-Latin name.
#pragma once

#include "records/ContactsDetailsData.h"

#include <functional>
#include <string>
#include <string_view>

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

// The mark a cut card title ends with; a cut value ends with "..".
inline constexpr const char* kCardTitleCut = "...";

// One line of a card as drawn: whole when its drawn width (widthOf) is at most maxWidth, else the longest
// prefix of whole characters that fits with the mark after it (a line already cut with the mark is cut
// further). The character cuts above follow the card's usual font; a larger font or a wide script would
// otherwise run past the card's edge.
std::string FitCardLine(const std::string& line, double maxWidth,
                        const std::function<double(std::string_view)>& widthOf, std::string_view mark = "..");

} // namespace velquin
