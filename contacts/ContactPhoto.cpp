// The bytes or the link of a contact's photo.
#include "contacts/ContactPhoto.h"

#include "format/MimeCharset.h"
#include "platform/AsciiText.h"
#include "platform/TextConv.h"

namespace velquin
{
namespace
{

std::string DecodeBase64(std::string_view text)
{
    std::string bytes(Base64DecodedBound(text.size()), '\0');
    bytes.resize(DecodeBase64Into(text, reinterpret_cast<uint8_t*>(bytes.data())));
    return bytes;
}

// The text a link is named by in a note: its first 200 bytes, cut between characters so that the note
// stays UTF-8, on one line.
std::string Shown(std::string_view link)
{
    std::string shown(Utf8PrefixBytes(link, 200));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return link.size() > 200 ? shown + "..." : shown;
}

} // namespace

ContactPhoto ContactPhotoFromText(std::string_view value)
{
    ContactPhoto photo;
    value = TrimAsciiView(value, " \t\r\n");
    // RFC 2397: data:[<media type>][;base64],<data>
    if (value.size() > 5 && EqualsAsciiNoCase(value.substr(0, 5), "data:"))
    {
        const size_t comma = value.find(',');
        const std::string_view head = value.substr(0, comma);
        if (comma != std::string_view::npos && head.size() >= 7 &&
            EqualsAsciiNoCase(head.substr(head.size() - 7), ";base64"))
            photo.strBytes = DecodeBase64(value.substr(comma + 1));
        if (!photo.strBytes.empty())
            return photo;
    }
    photo.strLink = std::string(value);
    return photo;
}

ContactPhoto ContactPhotoFromVCard(const VCardProperty& photo)
{
    // vCard 2.1 may name the encoding bare ("PHOTO;JPEG;BASE64:"), which reads as a type.
    bool base64 = photo.HasType("base64") || photo.HasType("b");
    if (const VCardParameter* encoding = photo.Param("ENCODING"))
        for (const std::string& value : encoding->arrValues)
            base64 = base64 || EqualsAsciiNoCase(value, "b") || EqualsAsciiNoCase(value, "base64");
    if (!base64)
        return ContactPhotoFromText(photo.strValue);
    ContactPhoto bytes;
    bytes.strBytes = DecodeBase64(photo.strValue);
    if (bytes.strBytes.empty())
        bytes.strLink = photo.strValue;
    return bytes;
}

ItemRepair LeftOutPhotoNote(const std::string& link)
{
    if (link.empty())
        return {RepairCode::PhotoLeftOut, std::string()};
    return {RepairCode::PhotoLeftOut,
            "the contact's photo \"" + Shown(link) +
                "\" is no picture the book holds (a link is not fetched); it was left out"};
}

} // namespace velquin
