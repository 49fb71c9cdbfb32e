// UTF-8 <-> UTF-16 conversion with replacement of malformed input.
#include "platform/TextConv.h"

#include "platform/MemoryTuning.h"

#include <algorithm>
#include <cstring>

namespace velquin
{
namespace
{

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[pos]; advances pos by the bytes consumed (at least one).
char32_t DecodeOne(std::string_view text, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
    {
        ++pos;
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0)
    {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    }
    else
    {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i)
    {
        if (pos + i >= text.size() || (byte(pos + i) & 0xC0) != 0x80)
        {
            ++pos; // resynchronise on the next byte
            return kReplacement;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += extra + 1;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

} // namespace

void AppendUtf8(std::string& out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = kReplacement;
    if (cp < 0x80)
    {
        out += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace
{

// Writes the UTF-16 code units of utf8 at out (room for utf8.size() units is enough: a code point
// never takes more units than bytes) and returns the end. ASCII runs, the bulk of mail text, skip the
// decoder.
template <typename Unit>
Unit* ConvertToUtf16(std::string_view utf8, Unit* out, Unit (*store)(char16_t))
{
    for (size_t pos = 0; pos < utf8.size();)
    {
        const auto lead = static_cast<unsigned char>(utf8[pos]);
        if (lead < 0x80)
        {
            *out++ = store(lead);
            ++pos;
            continue;
        }
        const char32_t cp = DecodeOne(utf8, pos);
        if (cp >= 0x10000)
        {
            *out++ = store(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            *out++ = store(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        else
        {
            *out++ = store(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out(utf8.size(), u'\0');
    char16_t* end = ConvertToUtf16<char16_t>(utf8, out.data(), [](char16_t c) { return c; });
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

namespace
{

// Units of two little-endian bytes, whatever the host's byte order.
struct Le
{
    uint8_t b[2];
};
static_assert(sizeof(Le) == 2);

Le StoreLe(char16_t c)
{
    return Le{{uint8_t(c & 0xFF), uint8_t(c >> 8)}};
}

} // namespace

void AppendUtf16Le(std::vector<uint8_t>& out, std::string_view utf8)
{
    const size_t start = out.size();
    out.resize(start + 2 * utf8.size());
    Le* first = reinterpret_cast<Le*>(out.data() + start);
    Le* end = ConvertToUtf16<Le>(utf8, first, StoreLe);
    out.resize(start + 2 * static_cast<size_t>(end - first));
}

size_t Utf16Length(std::string_view utf8)
{
    size_t units = 0;
    for (size_t pos = 0; pos < utf8.size();)
    {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80)
        {
            ++pos;
            ++units;
            continue;
        }
        units += DecodeOne(utf8, pos) >= 0x10000 ? 2 : 1;
    }
    return units;
}

size_t WriteUtf16Le(std::string_view utf8, uint8_t* out)
{
    Le* first = reinterpret_cast<Le*>(out);
    return 2 * static_cast<size_t>(ConvertToUtf16<Le>(utf8, first, StoreLe) - first);
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 3 / 2);
    for (size_t i = 0; i < utf16.size(); ++i)
    {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
        {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

size_t ReplaceNulCharacters(std::string& utf8)
{
    const char* const begin = utf8.data();
    const char* const end = begin + utf8.size();
    const char* first = static_cast<const char*>(std::memchr(begin, 0, utf8.size()));
    if (!first)
        return 0;
    // Sized once from the count and filled in one pass: a body made mostly of NULs costs a copy of itself,
    // not a call and an append for every NUL. The room the caller kept beyond the text stays (a body
    // keeps room for a CR before each LF, which is then put in place without moving it again).
    const size_t count = size_t(std::count(first, end, '\0'));
    const size_t size = utf8.size() + 2 * count;
    std::string out;
    out.reserve(size + (utf8.capacity() - utf8.size()));
    AdviseLargeBuffer(out.data(), out.capacity());
    out.resize(size);
    char* to = out.data();
    for (const char* from = begin; from < end;)
    {
        const char* nul = static_cast<const char*>(std::memchr(from, 0, size_t(end - from)));
        const char* stop = nul ? nul : end;
        std::memcpy(to, from, size_t(stop - from));
        to += stop - from;
        for (from = stop; from < end && *from == '\0'; ++from)
        {
            std::memcpy(to, "\xEF\xBF\xBD", 3);
            to += 3;
        }
    }
    utf8.swap(out);
    return count;
}

bool IsValidUtf8(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();)
    {
        const size_t start = pos;
        const char32_t cp = DecodeOne(text, pos);
        // A real U+FFFD in the text is three bytes long; a replacement for a bad byte is not.
        if (cp == kReplacement && pos - start != 3)
            return false;
        if (cp == kReplacement && text.substr(start, 3) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view text)
{
    return IsValidUtf8(text) ? std::string(text) : Utf16ToUtf8(Utf8ToUtf16(text));
}

size_t Utf8Length(std::string_view utf8)
{
    size_t count = 0;
    for (size_t pos = 0; pos < utf8.size(); ++count)
        DecodeOne(utf8, pos);
    return count;
}

std::string_view Utf8PrefixBytes(std::string_view utf8, size_t maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    size_t end = maxBytes;
    // Step back over continuation bytes so the cut falls on a sequence start.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return utf8.substr(0, end);
}

std::string_view Utf8PrefixChars(std::string_view utf8, size_t maxChars)
{
    size_t pos = 0;
    for (size_t n = 0; n < maxChars && pos < utf8.size(); ++n)
        DecodeOne(utf8, pos);
    return utf8.substr(0, pos);
}

} // namespace velquin
