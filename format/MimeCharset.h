// GMime start-up for the whole process and the one charset decoder that every reader of message text
// uses, so that no text is ever dropped for a wrong or missing charset label.
#pragma once

#include <gmime/gmime.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// Initialises GMime once, whichever thread asks first, and returns the parser options all our readers
// use: loose RFC 2047/2231 handling (mail in the wild breaks both) and fallback charsets UTF-8, then
// Windows-1252, for undeclared 8-bit header text. The options live until the process ends.
GMimeParserOptions* GMimeReaderOptions();

// Decodes text bytes to UTF-8. Order: the declared charset when iconv knows it and every byte converts;
// else the bytes as they are when they already are valid UTF-8; else Windows-1252; else ISO-8859-1,
// which maps every byte, so the result is never shorter than the input in characters.
std::string DecodeToUtf8(std::string_view bytes, std::string_view charset);

// Decodes a raw header value: unfolds it, decodes RFC 2047 encoded words (also inside words and quoted
// strings, as broken mailers write them) and undeclared 8-bit text, each through DecodeToUtf8, so an
// encoded word in a charset nobody knows still keeps its letters. With addressSyntax, a decoded word
// that holds address specials ("," "<" "@"...) is quoted, so decoding never splits or merges addresses.
// fallbackCharset (when given and empty) is set to the declared charset of the first encoded word whose
// bytes beyond ASCII are not in that charset (broken UTF-8, an unknown charset) and were read by the
// fallbacks instead: a guess the caller names.
std::string DecodeHeaderText(std::string_view raw, bool addressSyntax = false,
                             std::string* fallbackCharset = nullptr);

// The value of one parameter of a raw Content-Type or Content-Disposition value ("type; name=value"),
// decoded: a plain value's RFC 2047 words each on its own (as DecodeHeaderText), the RFC 2231 forms
// ("name*=", "name*0*=", "name*1=") joined in number order, percent-decoded and read in their charset.
// Also reads the parameters of a value whose type GMime rejects. Empty when the parameter is missing. A
// NUL the value decodes to ("%00", "=00") becomes U+FFFD, so that the rest of a name is never lost to it;
// nulsReplaced (when given) says how many.
std::string HeaderParameter(std::string_view rawValue, std::string_view name, size_t* nulsReplaced = nullptr);

// Room enough for the bytes of size characters of base64.
constexpr size_t Base64DecodedBound(size_t size)
{
    return size / 4 * 3 + 3;
}

// Writes the bytes of base64 text to out (room for Base64DecodedBound(text.size()) bytes) and returns
// their number. Each byte is written as soon as its bits are in, so a text cut short keeps every whole
// byte it carried; padding ends a group, so two texts run together decode as both; line breaks and other
// characters outside the alphabet are skipped.
size_t DecodeBase64Into(std::string_view text, uint8_t* out);

// Address header values (raw, as many as the message has of one name) as display text:
// "Name <addr>, addr2", a name quoted when it holds specials; text that parses to no address is shown
// as it stands, so nothing of the header is lost.
std::string FormatAddressHeaders(const std::vector<std::string>& rawValues);

} // namespace velquin
