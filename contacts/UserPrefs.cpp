// A small lexer for preference files. The files are written by the mail client itself, one statement a
// line, but users and add-ons edit them too, so every statement is parsed on its own and a malformed one
// is skipped up to the next line.
#include "contacts/UserPrefs.h"

#include "platform/FileWrite.h"
#include "platform/TextConv.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace velquin
{
namespace
{

// Length of the well-formed UTF-8 sequence at the start of text, 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (length == 0 || length > text.size())
        return 0;
    return IsValidUtf8(text.substr(0, length)) ? length : 0;
}

// Keeps well-formed UTF-8 and reads every other byte as Latin-1.
std::string RepairUtf8(const std::string& text)
{
    if (IsValidUtf8(text))
        return text;
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        const size_t length = Utf8SequenceLength(std::string_view(text).substr(i));
        if (length == 0)
        {
            AppendUtf8(out, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

class Lexer
{
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    size_t Position() const { return m_pos; }
    void Rewind(size_t pos) { m_pos = pos; }

    // Skips blanks and both kinds of comment; an unterminated block comment runs to the end.
    void SkipBlanks()
    {
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
                ++m_pos;
            else if (m_text.compare(m_pos, 2, "//") == 0 || c == '#')
                SkipLine();
            else if (m_text.compare(m_pos, 2, "/*") == 0)
            {
                const size_t end = m_text.find("*/", m_pos + 2);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 2;
            }
            else
                break;
        }
    }

    void SkipLine()
    {
        const size_t end = m_text.find('\n', m_pos);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
    }

    bool Accept(char c)
    {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c)
        {
            ++m_pos;
            return true;
        }
        return false;
    }

    // A run of characters that may form a name, a number or a keyword.
    std::string Word()
    {
        SkipBlanks();
        const size_t start = m_pos;
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+' ||
                  c == '.'))
                break;
            ++m_pos;
        }
        return std::string(m_text.substr(start, m_pos - start));
    }

    bool AtQuote()
    {
        SkipBlanks();
        return m_pos < m_text.size() && (m_text[m_pos] == '"' || m_text[m_pos] == '\'');
    }

    // A quoted JavaScript string with its escapes decoded; false when it is not closed on its line.
    bool String(std::string& out)
    {
        SkipBlanks();
        const char quote = m_text[m_pos++];
        std::string raw;
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos++];
            if (c == quote)
            {
                out = RepairUtf8(raw);
                return true;
            }
            if (c == '\n')
            {
                --m_pos; // leave the line end to the caller's resynchronisation
                return false;
            }
            if (c != '\\')
            {
                raw += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char e = m_text[m_pos++];
            switch (e)
            {
            case 'n':
                raw += '\n';
                break;
            case 'r':
                raw += '\r';
                break;
            case 't':
                raw += '\t';
                break;
            case 'b':
                raw += '\b';
                break;
            case 'f':
                raw += '\f';
                break;
            case 'v':
                raw += '\v';
                break;
            case '0':
                raw += '\0';
                break;
            case '\n':
                break; // a line continuation adds nothing
            case 'x':
                AppendCodePoint(raw, Hex(2));
                break;
            case 'u':
                AppendUnicodeEscape(raw);
                break;
            default:
                raw += e;
                break; // \" \' \\ and any other escaped character stand for themselves
            }
        }
        return false;
    }

private:
    // The value of n hex digits, or -1 (and nothing consumed) when they are not all there.
    long Hex(size_t n)
    {
        if (m_pos + n > m_text.size())
            return -1;
        long value = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const int digit = HexDigitValue(m_text[m_pos + i]);
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        m_pos += n;
        return value;
    }

    static void AppendCodePoint(std::string& out, long cp)
    {
        if (cp < 0 || (cp >= 0xD800 && cp <= 0xDFFF))
            AppendUtf8(out, 0xFFFD); // a broken escape or a lone surrogate is marked, not dropped
        else
            AppendUtf8(out, static_cast<uint32_t>(cp));
    }

    // \uXXXX, joined with a following low surrogate escape into one code point.
    void AppendUnicodeEscape(std::string& out)
    {
        const long high = Hex(4);
        if (high >= 0xD800 && high <= 0xDBFF && m_text.compare(m_pos, 2, "\\u") == 0)
        {
            const size_t save = m_pos;
            m_pos += 2;
            const long low = Hex(4);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                AppendUtf8(out, static_cast<uint32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00)));
                return;
            }
            m_pos = save;
        }
        AppendCodePoint(out, high);
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// The rest of one statement after its function name: ("key", value);
bool ParseArguments(Lexer& lexer, UserPref& pref)
{
    if (!lexer.Accept('(') || !lexer.AtQuote() || !lexer.String(pref.strKey) || !lexer.Accept(','))
        return false;
    if (lexer.AtQuote())
    {
        pref.bString = true;
        if (!lexer.String(pref.strValue))
            return false;
    }
    else
    {
        pref.strValue = lexer.Word();
        if (pref.strValue.empty())
            return false;
    }
    return lexer.Accept(')') && lexer.Accept(';');
}

} // namespace

std::vector<UserPref> ParseUserPrefs(std::string_view text)
{
    std::vector<UserPref> prefs;
    Lexer lexer(text);
    for (lexer.SkipBlanks(); !lexer.AtEnd(); lexer.SkipBlanks())
    {
        const size_t start = lexer.Position();
        const std::string name = lexer.Word();
        UserPref pref;
        // pref() and sticky_pref() are the same statement in default-preference files.
        if ((name == "user_pref" || name == "pref" || name == "sticky_pref") && ParseArguments(lexer, pref))
        {
            prefs.push_back(std::move(pref));
            continue;
        }
        // Resynchronise on the line after the statement's start: a broken statement may have read ahead.
        lexer.Rewind(start);
        lexer.SkipLine();
    }
    return prefs;
}

std::vector<UserPref> ReadUserPrefs(const std::filesystem::path& path, std::string* error)
{
    std::string text;
    const int failed = ReadSmallFile(path, kMaxUserPrefsBytes, text);
    if (error)
        *error = failed == 0        ? std::string()
                 : failed == EFBIG  ? "larger than " + std::to_string(kMaxUserPrefsBytes >> 20) + " MiB"
                 : failed == EINVAL ? std::string("no regular file")
                                    : std::string(std::strerror(failed));
    return failed == 0 ? ParseUserPrefs(text) : std::vector<UserPref>();
}

bool RegistrationKeyId(const std::string& key, std::string_view prefix, std::string_view suffix,
                       std::string& id)
{
    if (key.size() <= prefix.size() + suffix.size() || key.compare(0, prefix.size(), prefix) != 0 ||
        key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    id = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    return true;
}

} // namespace velquin
