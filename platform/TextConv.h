// The one converter between UTF-8 (the program's text everywhere inside) and UTF-16 (only where a file
// format such as MSG or PST stores it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// Invalid UTF-8 sequences become U+FFFD each, so no input makes the conversion fail or lose the rest.
std::u16string Utf8ToUtf16(std::string_view utf8);
// The same as UTF-16LE bytes appended to out, the form PST and MSG files store.
void AppendUtf16Le(std::vector<uint8_t>& out, std::string_view utf8);

// The number of UTF-16 code units Utf8ToUtf16 makes of the text, counted without making them.
size_t Utf16Length(std::string_view utf8);
// Writes those units as UTF-16LE bytes at out, which has room for 2 * Utf16Length(utf8) bytes, and
// returns the bytes written: a long text goes straight where a file's bytes are laid out.
size_t WriteUtf16Le(std::string_view utf8, uint8_t* out);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when every byte sequence of the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
// The text itself when it is well-formed UTF-8, else with each invalid sequence as U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view text);

// Each U+0000 becomes U+FFFD; returns how many did. Readers of every format we write end a text at
// U+0000 (PST and MSG readers, RTF, PDF drawing, C APIs), so all after it would vanish; U+FFFD is what
// Unicode and the HTML parser put for a character that cannot be shown, so the place stays visible.
size_t ReplaceNulCharacters(std::string& utf8);

// Number of code points of well-formed UTF-8 text (an invalid byte counts as one).
size_t Utf8Length(std::string_view utf8);

// The longest prefix of at most maxBytes bytes that does not end inside a UTF-8 sequence.
std::string_view Utf8PrefixBytes(std::string_view utf8, size_t maxBytes);

// Appends one code point as UTF-8 (a surrogate or a value past U+10FFFF is appended as U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

// The value of one hexadecimal digit, either case; -1 for any other character.
int HexDigitValue(char c);

// The first maxChars code points.
std::string_view Utf8PrefixChars(std::string_view utf8, size_t maxChars);

} // namespace velquin
