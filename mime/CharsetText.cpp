// Charset decoding through GMime's iconv name table, with a fallback that keeps every byte.
#include "mime/CharsetText.h"

#include "platform/TextConv.h"

#include <cerrno>
#include <gmime/gmime.h>
#include <iconv.h>
#include <strings.h>

namespace velquin
{
namespace
{

// Windows-1252's 0x80-0x9F; 0 where the code page has no character (then Latin-1's control is used).
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsUtf8Name(const char* charset)
{
    return ::strcasecmp(charset, "utf-8") == 0 || ::strcasecmp(charset, "utf8") == 0;
}

bool IsAsciiName(const char* charset)
{
    return ::strcasecmp(charset, "us-ascii") == 0 || ::strcasecmp(charset, "ascii") == 0;
}

} // namespace

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char b : bytes)
    {
        char32_t c = b;
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
            c = kCp1252High[b - 0x80];
        AppendUtf8(out, c);
    }
    return out;
}

std::string DecodeToUtf8(std::string_view bytes, const char* charset, bool* lossy)
{
    auto fallback = [&](bool markLossy)
    {
        if (IsValidUtf8(bytes))
            return std::string(bytes);
        if (lossy && markLossy)
            *lossy = true;
        return Windows1252ToUtf8(bytes);
    };
    // Mail that says UTF-8 or ASCII but carries 8-bit Latin text is common; read it as Windows does.
    if (!charset || !*charset || IsUtf8Name(charset) || IsAsciiName(charset))
        return fallback(false);

    iconv_t cd = g_mime_iconv_open("UTF-8", charset);
    if (cd == (iconv_t)-1)
    {
        if (lossy)
            *lossy = true;
        return fallback(true);
    }
    std::string out;
    out.reserve(bytes.size() * 2);
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (true)
    {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (rc != size_t(-1))
        {
            if (inLeft == 0)
            {
                // Flush a stateful encoding's shift state.
                outPtr = buffer;
                outLeft = sizeof buffer;
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
                out.append(buffer, outPtr - buffer);
                break;
            }
            continue;
        }
        if (errno == E2BIG)
            continue;
        // An invalid or truncated sequence: one replacement character for its first byte, then go on.
        if (lossy)
            *lossy = true;
        out += "\xEF\xBF\xBD";
        if (inLeft == 0)
            break;
        ++in;
        --inLeft;
        if (inLeft == 0)
            break;
    }
    g_mime_iconv_close(cd);
    return out;
}

bool IsKeptAsUtf8(std::string_view bytes, const char* charset)
{
    return (!charset || !*charset || IsUtf8Name(charset) || IsAsciiName(charset)) && IsValidUtf8(bytes);
}

void DecodeToUtf8InPlace(std::string& text, const char* charset, bool* lossy)
{
    // What DecodeToUtf8 keeps as it stands, without the copy.
    if (IsKeptAsUtf8(text, charset))
        return;
    text = DecodeToUtf8(text, charset, lossy);
}

} // namespace velquin
