// GMime start-up and the text decoder with its fallback order.
#include "format/MimeCharset.h"

#include "platform/AsciiText.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>
#include <optional>

namespace velquin
{
namespace
{

// Converts the whole text or nothing: a byte the charset cannot map makes the caller try the next one.
bool ConvertStrict(std::string_view bytes, const char* charset, std::string& out)
{
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    bool ok = true;
    while (inLeft > 0)
    {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1))
        {
            if (errno == E2BIG)
            {
                const size_t used = out.size() - outLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            ok = false;
            break;
        }
    }
    // Flush the shift state of stateful charsets (ISO-2022-JP).
    if (ok && iconv(cd, nullptr, nullptr, &dst, &outLeft) == static_cast<size_t>(-1))
        ok = false;
    out.resize(out.size() - outLeft);
    iconv_close(cd);
    return ok;
}

// The bytes in the charset they declare, whole or not at all; false also for a charset nobody knows.
bool ConvertDeclared(std::string_view bytes, const std::string& charset, std::string& out)
{
    // GMime knows the aliases mail uses that iconv does not ("ks_c_5601-1987", "x-unknown"...).
    const char* iconvName = charset.empty() ? nullptr : g_mime_charset_iconv_name(charset.c_str());
    return iconvName && ConvertStrict(bytes, iconvName, out);
}

struct EncodedWord
{
    size_t end = 0; // one past the closing "?="
    std::string charset;
    std::string bytes;
};

std::string DecodeBase64(std::string_view text)
{
    std::string out(Base64DecodedBound(text.size()), '\0');
    out.resize(DecodeBase64Into(text, reinterpret_cast<uint8_t*>(out.data())));
    return out;
}

std::string DecodeQ(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '_')
            out += ' ';
        else if (c == '=' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                 HexDigitValue(text[i + 2]) >= 0)
        {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        }
        else
            out += c;
    }
    return out;
}

// An encoded word "=?charset?B|Q?text?=" at position pos; false when there is none.
bool ParseEncodedWord(std::string_view text, size_t pos, EncodedWord& word)
{
    if (text.compare(pos, 2, "=?") != 0)
        return false;
    const size_t q1 = text.find('?', pos + 2);
    if (q1 == std::string_view::npos || q1 == pos + 2 || q1 + 2 >= text.size() || text[q1 + 2] != '?')
        return false;
    const char encoding = text[q1 + 1];
    const size_t close = text.find("?=", q1 + 3);
    if (close == std::string_view::npos)
        return false;
    std::string_view charset = text.substr(pos + 2, q1 - pos - 2);
    if (charset.find_first_of(" \t") != std::string_view::npos)
        return false;
    // RFC 2231 adds a language: "utf-8*en".
    charset = charset.substr(0, charset.find('*'));
    const std::string_view payload = text.substr(q1 + 3, close - q1 - 3);
    // An encoded word holds no white space; text that does is left as written.
    if (payload.find_first_of(" \t") != std::string_view::npos)
        return false;
    if (encoding == 'B' || encoding == 'b')
        word.bytes = DecodeBase64(payload);
    else if (encoding == 'Q' || encoding == 'q')
        word.bytes = DecodeQ(payload);
    else
        return false;
    word.charset = std::string(charset);
    word.end = close + 2;
    return true;
}

bool HasAddressSpecials(std::string_view text)
{
    return text.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos;
}

std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

std::string DecodeHeaderText(std::string_view raw, bool addressSyntax, std::string* fallbackCharset)
{
    // Most header text is plain ASCII without encoded words: unfolding is all it needs.
    if (raw.find("=?") == std::string_view::npos &&
        std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    {
        std::string plain;
        plain.reserve(raw.size());
        for (const char c : raw)
            if (c != '\r' && c != '\n')
                plain += c;
        return plain;
    }

    GMimeReaderOptions();
    // Unfold first: a fold inside an encoded word is a mailer's error, a fold between words is a space.
    std::string unfolded;
    unfolded.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] == '\r' || raw[i] == '\n')
            continue;
        unfolded += raw[i];
    }
    const std::string_view text = unfolded;
    std::string out;
    std::string plain;     // raw text waiting to be decoded as one run
    std::string pendingWs; // white space after an encoded word, dropped when another one follows
    bool lastWasWord = false;
    bool inQuotes = false;
    // Adjacent encoded words of one charset: each word's payload is decoded on its own (so the padding
    // that ends one word never cuts off the next), and their bytes are converted together, since
    // mailers split a multi-byte character over two words.
    std::string runCharset;
    std::vector<std::string> runWords;
    bool runQuoted = false;
    // Undeclared 8-bit text is decoded word by word: one header may mix UTF-8 and Latin-1 words when a
    // list server added a tag to a subject in its own charset.
    auto flushPlain = [&]
    {
        size_t start = 0;
        while (start < plain.size())
        {
            size_t end = plain.find(' ', start);
            end = end == std::string::npos ? plain.size() : end + 1;
            out += DecodeToUtf8(std::string_view(plain).substr(start, end - start), "");
            start = end;
        }
        plain.clear();
    };
    auto flushRun = [&]
    {
        if (runWords.empty())
            return;
        std::string decoded;
        std::string joined;
        for (const std::string& bytes : runWords)
            joined += bytes;
        // A run the charset cannot read as a whole (one damaged word) is read word by word, so the
        // damage stays in its own word.
        if (runWords.size() == 1 || !ConvertDeclared(joined, runCharset, decoded))
        {
            decoded.clear();
            std::string word;
            for (const std::string& bytes : runWords)
            {
                if (ConvertDeclared(bytes, runCharset, word))
                {
                    decoded += word;
                    continue;
                }
                // ASCII reads alike in every charset mail uses: only other bytes are a guess.
                const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
                if (fallbackCharset && fallbackCharset->empty() && !ascii)
                    *fallbackCharset = runCharset;
                decoded += DecodeToUtf8(bytes, runCharset);
            }
        }
        if (addressSyntax && !runQuoted && HasAddressSpecials(decoded))
            out += Quote(decoded);
        else if (addressSyntax && runQuoted)
        {
            const std::string quoted = Quote(decoded);
            out += quoted.substr(1, quoted.size() - 2);
        }
        else
            out += decoded;
        runCharset.clear();
        runWords.clear();
    };
    for (size_t i = 0; i < text.size();)
    {
        EncodedWord word;
        if (text[i] == '=' && ParseEncodedWord(text, i, word))
        {
            if (!lastWasWord)
                flushPlain();
            pendingWs.clear();
            if (runWords.empty() || g_ascii_strcasecmp(runCharset.c_str(), word.charset.c_str()) != 0 ||
                runQuoted != inQuotes)
            {
                flushRun();
                runCharset = word.charset;
                runQuoted = inQuotes;
            }
            runWords.push_back(std::move(word.bytes));
            i = word.end;
            lastWasWord = true;
            continue;
        }
        const char c = text[i];
        if (lastWasWord && (c == ' ' || c == '\t'))
        {
            pendingWs += c;
            ++i;
            continue;
        }
        if (lastWasWord)
        {
            flushRun();
            plain += pendingWs;
            pendingWs.clear();
            lastWasWord = false;
        }
        if (addressSyntax && c == '"' && (i == 0 || text[i - 1] != '\\'))
            inQuotes = !inQuotes;
        plain += c;
        ++i;
    }
    flushRun();
    plain += pendingWs;
    flushPlain();
    return out;
}

namespace
{

void AppendAddress(InternetAddress* address, std::string& out)
{
    const char* nameText = internet_address_get_name(address);
    const std::string name = nameText ? nameText : "";
    const std::string shownName = HasAddressSpecials(name) ? Quote(name) : name;
    if (INTERNET_ADDRESS_IS_MAILBOX(address))
    {
        const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        const std::string addrText = addr ? addr : "";
        if (name.empty())
            out += addrText;
        else
            out += shownName + " <" + addrText + ">";
        return;
    }
    if (INTERNET_ADDRESS_IS_GROUP(address))
    {
        out += shownName + ": ";
        InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
        const int count = members ? internet_address_list_length(members) : 0;
        for (int i = 0; i < count; ++i)
        {
            if (i)
                out += ", ";
            AppendAddress(internet_address_list_get_address(members, i), out);
        }
        out += ";";
    }
}

} // namespace

namespace
{

// A parameter value without its double quotes and backslash escapes.
std::string Unquoted(std::string value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string unquoted;
    for (size_t k = 1; k + 1 < value.size(); ++k)
    {
        if (value[k] == '\\' && k + 2 < value.size())
            ++k;
        unquoted += value[k];
    }
    return unquoted;
}

// The bytes of an RFC 2231 value piece: "%XX" becomes its byte, a "%" without two hex digits stays.
std::string PercentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0)
        {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// One piece of an RFC 2231 parameter ("name*", "name*N" or "name*N*"), as written.
struct ValuePiece
{
    bool bEncoded = false; // the key ends in "*": charset'language' (first piece) and %XX bytes
    std::string strValue;
};

// The RFC 2231 pieces joined in number order (RFC 2231 3, 4): the encoded ones percent-decoded, the
// charset named before the first "'" of the first piece decoded to UTF-8 as every header text is. The
// bytes are kept whatever they are: a NUL (%00) stays, for the caller to name and replace, where a C string
// would end the name there. Pieces written plain, none of them encoded, are decoded as a plain value
// (RFC 2047 words included).
std::string JoinPieces(const std::map<unsigned, ValuePiece>& pieces)
{
    std::string bytes;
    std::string charset;
    bool encoded = false;
    for (const auto& [number, piece] : pieces)
    {
        if (!piece.bEncoded)
        {
            bytes += piece.strValue;
            continue;
        }
        std::string_view text = piece.strValue;
        if (!encoded && number == pieces.begin()->first)
        {
            // charset'language'text; a first piece without the two quotes names no charset.
            const size_t first = text.find('\'');
            const size_t second = first == std::string_view::npos ? first : text.find('\'', first + 1);
            if (second != std::string_view::npos)
            {
                charset = std::string(text.substr(0, first));
                text = text.substr(second + 1);
            }
        }
        encoded = true;
        bytes += PercentDecoded(text);
    }
    if (!encoded)
        return TrimAscii(DecodeHeaderText(bytes), " \t");
    return DecodeToUtf8(bytes, charset);
}

// HeaderParameter's value, NULs and all.
std::string ParameterValue(std::string_view rawValue, std::string_view name)
{
    const size_t firstSemicolon = rawValue.find(';');
    if (firstSemicolon == std::string_view::npos)
        return {};
    const std::string_view params = rawValue.substr(firstSemicolon + 1);
    std::optional<std::string> plain;
    std::map<unsigned, ValuePiece> pieces; // the RFC 2231 pieces by number ("name*" is number 0)
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= params.size(); ++i)
    {
        if (i < params.size() && params[i] == '\\' && quoted)
        {
            ++i;
            continue;
        }
        if (i < params.size() && params[i] == '"')
            quoted = !quoted;
        if (i < params.size() && (params[i] != ';' || quoted))
            continue;
        const std::string_view segment = params.substr(start, i - start);
        start = i + 1;
        const size_t eq = segment.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string key = TrimAscii(segment.substr(0, eq), " \t\r\n");
        if (key.size() < name.size() ||
            g_ascii_strncasecmp(key.c_str(), std::string(name).c_str(), name.size()) != 0)
            continue;
        std::string value = TrimAscii(segment.substr(eq + 1), " \t\r\n");
        if (key.size() == name.size())
        {
            if (!plain)
                plain = Unquoted(std::move(value));
            continue;
        }
        // "name*", "name*N" or "name*N*"; any other key only begins like the name.
        std::string_view rest = std::string_view(key).substr(name.size());
        if (rest.front() != '*')
            continue;
        rest.remove_prefix(1);
        ValuePiece piece;
        piece.bEncoded = rest.empty() || rest.back() == '*';
        if (!rest.empty() && rest.back() == '*')
            rest.remove_suffix(1);
        unsigned number = 0;
        if (!rest.empty() &&
            (rest.size() > 4 || rest.find_first_not_of("0123456789") != std::string_view::npos))
            continue;
        for (char digit : rest)
            number = number * 10 + unsigned(digit - '0');
        piece.strValue = Unquoted(std::move(value));
        pieces.emplace(number, std::move(piece)); // the first piece of a number counts
    }
    if (!pieces.empty())
    {
        std::string joined = JoinPieces(pieces);
        if (!joined.empty() || !plain)
            return joined;
    }
    return plain ? TrimAscii(DecodeHeaderText(*plain), " \t") : std::string();
}

} // namespace

std::string HeaderParameter(std::string_view rawValue, std::string_view name, size_t* nulsReplaced)
{
    std::string value = ParameterValue(rawValue, name);
    const size_t nuls = ReplaceNulCharacters(value);
    if (nulsReplaced)
        *nulsReplaced = nuls;
    return value;
}

std::string FormatAddressHeaders(const std::vector<std::string>& rawValues)
{
    std::string out;
    for (const std::string& raw : rawValues)
    {
        const std::string decoded = TrimAscii(DecodeHeaderText(raw, true));
        if (decoded.empty())
            continue;
        std::string shown;
        if (InternetAddressList* list = internet_address_list_parse(GMimeReaderOptions(), decoded.c_str()))
        {
            const int count = internet_address_list_length(list);
            for (int i = 0; i < count; ++i)
            {
                if (i)
                    shown += ", ";
                AppendAddress(internet_address_list_get_address(list, i), shown);
            }
            g_object_unref(list);
        }
        if (shown.empty())
            shown = decoded;
        if (!out.empty())
            out += ", ";
        out += shown;
    }
    return out;
}

size_t DecodeBase64Into(std::string_view text, uint8_t* out)
{
    static constexpr std::array<int8_t, 256> kValue = []
    {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
        return t;
    }();
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* const end = in + text.size();
    uint8_t* o = out;
    uint32_t bitsIn = 0; // the latest digits; only the low bits not yet written matter
    int pending = 0;     // bits not yet written
    while (in < end)
    {
        // A line's run of whole groups, four digits to three bytes at a time, while nothing is pending.
        if (pending == 0)
        {
            while (end - in >= 4)
            {
                const int a = kValue[in[0]], b = kValue[in[1]], c = kValue[in[2]], d = kValue[in[3]];
                if ((a | b | c | d) < 0)
                    break;
                const uint32_t group = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
                o[0] = uint8_t(group >> 16);
                o[1] = uint8_t(group >> 8);
                o[2] = uint8_t(group);
                o += 3;
                in += 4;
            }
            if (in == end)
                break;
        }
        const uint8_t c = *in++;
        const int digit = kValue[c];
        if (digit < 0)
        {
            // Padding ends a group: its left-over bits are fill, and text after it (two encoded texts
            // run together) starts a new group. Line breaks and stray characters are skipped.
            if (c == '=')
                pending = 0;
            continue;
        }
        bitsIn = (bitsIn << 6) | uint32_t(digit);
        pending += 6;
        if (pending >= 8)
        {
            pending -= 8;
            *o++ = uint8_t(bitsIn >> pending);
        }
    }
    return size_t(o - out);
}

GMimeParserOptions* GMimeReaderOptions()
{
    static GMimeParserOptions* options = nullptr;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       g_mime_init();
                       options = g_mime_parser_options_new();
                       g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
                       g_mime_parser_options_set_parameter_compliance_mode(options,
                                                                           GMIME_RFC_COMPLIANCE_LOOSE);
                       g_mime_parser_options_set_address_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
                       const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
                       g_mime_parser_options_set_fallback_charsets(options, fallback);
                   });
    return options;
}

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset)
{
    GMimeReaderOptions();
    std::string out;
    if (ConvertDeclared(bytes, std::string(charset), out))
        return out;
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    if (ConvertStrict(bytes, "WINDOWS-1252", out))
        return out;
    ConvertStrict(bytes, "ISO-8859-1", out);
    return out;
}

} // namespace velquin
