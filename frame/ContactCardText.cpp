// Contact card texts.
#include "frame/ContactCardText.h"

#include "platform/TextConv.h"

namespace velquin
{
namespace
{

// How a card of each kind is written: the indent before the name and the values, and the longest name
// and value shown whole. A contact's name of one more character than its cut length still fits; a name
// cut shows "..." after it, so the reader knows there is more.
struct CardStyle
{
    const char* headerIndent;
    const char* valueIndent;
    size_t longestName;
    size_t nameCut;
    size_t longestValue;
};
constexpr CardStyle kGroupStyle{"            ", "                       ", 14, 14, 25};
constexpr CardStyle kContactStyle{"      ", "            ", 15, 14, 22};

} // namespace

ContactCardText FormatCard(const ContactsDetailsData& contact)
{
    ContactCardText card;
    card.bGroup = contact.m_bIsGroup != 0;
    const CardStyle& style = card.bGroup ? kGroupStyle : kContactStyle;
    const std::string name =
        Utf8Length(contact.m_strName) > style.longestName
            ? std::string(Utf8PrefixChars(contact.m_strName, style.nameCut)) + kCardTitleCut
            : contact.m_strName;
    card.strHeader = std::string("\n") + style.headerIndent + name;
    for (const std::string* line :
         {&contact.m_strLine1, &contact.m_strLine2, &contact.m_strLine3, &contact.m_strLine4,
          &contact.m_strLine5, &contact.m_strLine6, &contact.m_strLine7})
    {
        const std::string& value = *line;
        if (value.empty())
            continue;
        card.strBody += style.valueIndent;
        if (Utf8Length(value) > style.longestValue)
            card.strBody += std::string(Utf8PrefixChars(value, style.longestValue)) + "..";
        else
            card.strBody += value;
        card.strBody += '\n';
    }
    card.strDescription = contact.m_strDetails;
    return card;
}

std::string FitCardLine(const std::string& line, double maxWidth,
                        const std::function<double(std::string_view)>& widthOf, std::string_view mark)
{
    if (widthOf(line) <= maxWidth)
        return line;
    std::string_view base = line;
    if (base.ends_with(mark))
        base.remove_suffix(mark.size());
    // The widest prefix that fits with its mark: widths grow with the prefix, so halve the range.
    size_t fits = 0, tooLong = Utf8Length(base) + 1;
    auto cut = [&](size_t chars) { return std::string(Utf8PrefixChars(base, chars)) + std::string(mark); };
    if (widthOf(cut(0)) > maxWidth)
        return std::string();
    while (tooLong - fits > 1)
    {
        const size_t mid = fits + (tooLong - fits) / 2;
        if (widthOf(cut(mid)) <= maxWidth)
            fits = mid;
        else
            tooLong = mid;
    }
    return cut(fits);
}

} // namespace velquin
