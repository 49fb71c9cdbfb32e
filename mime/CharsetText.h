// Decoding of text in a named charset into UTF-8 without ever dropping text.
#pragma once

#include <string>
#include <string_view>

namespace velquin
{

// The bytes decoded from charset (any name iconv or GMime knows, aliases included) into UTF-8.
// An empty or unknown charset, or bytes the charset cannot decode, fall back instead of failing:
// well-formed UTF-8 is kept, anything else is read as windows-1252, so every byte still gives a
// character. lossy (when given) is set when a fallback or a replacement character was needed.
std::string DecodeToUtf8(std::string_view bytes, const char* charset, bool* lossy = nullptr);

// The same on the text's own buffer: text that is UTF-8 already, where its charset allows that, stays
// where it is, so a body of hundreds of MB is not copied.
void DecodeToUtf8InPlace(std::string& text, const char* charset, bool* lossy = nullptr);

// Whether bytes in charset are kept as they stand by the two above (UTF-8 already, and the charset says
// so or says nothing).
bool IsKeptAsUtf8(std::string_view bytes, const char* charset);

// Bytes read as windows-1252 (the 0x80-0x9F range as Windows shows it, else Latin-1).
std::string Windows1252ToUtf8(std::string_view bytes);

} // namespace velquin
