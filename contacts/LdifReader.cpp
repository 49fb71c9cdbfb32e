// The LDIF entry reader.
#include "contacts/LdifReader.h"

#include "format/MimeCharset.h"
#include "platform/AsciiText.h"
#include "platform/TextConv.h"

#include <algorithm>

namespace velquin
{
namespace
{

// Accepts only letters, digits, '+' and '/', with '=' allowed only at the end: at most two, and a
// length that is a multiple of 4. Example: "QQ==" passes, while "QQ" and "Q=Q=" fail. A failure
// only adds BadBase64, and decoding still goes ahead.
bool IsBase64Text(std::string_view text)
{
    size_t padding = 0;
    for (const char c : text)
    {
        const bool digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/';
        if (c == '=')
            ++padding;
        else if (!digit || padding > 0)
            return false;
    }
    return text.size() % 4 == 0 && padding <= 2;
}

// The attribute name without its options, lower-cased: "cn;lang-de" and "CN" are both "cn".
std::string BaseName(std::string_view name)
{
    return LowerAscii(name.substr(0, name.find(';')));
}

} // namespace

LdifReader::LdifReader(std::string_view text) : m_text(text)
{
    // A UTF-8 byte order mark at the very start is skipped, so the first line's name is read
    // without it.
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
        m_pos = 3;
}

bool LdifReader::NextLine(std::string& line, size_t& offset)
{
    // Returns one physical line without its LF or CR and moves start past the LF. At the end of
    // text without an LF, start stops at the size, so the next test at 408 ends reading.
    const auto physical = [this](size_t& start) -> std::string_view
    {
        const size_t end = std::min(m_text.find('\n', start), m_text.size());
        std::string_view text = m_text.substr(start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        start = end < m_text.size() ? end + 1 : end;
        return text;
    };
    if (m_pos >= m_text.size())
        return false;
    // The offset is that of the first physical line, even when continuations follow.
    offset = m_pos;
    line.assign(physical(m_pos));
    // An empty line ends an entry and continues nothing; a comment's continuations belong to it.
    while (!line.empty() && m_pos < m_text.size() && m_text[m_pos] == ' ')
        line.append(physical(m_pos).substr(1));
    return true;
}

bool LdifReader::ParseAttribute(const std::string& line, size_t offset, LdifAttribute& attribute)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
    {
        m_arrIssues.push_back(
            {RepairCode::LineWithoutColon, offset,
             "the line is no attribute and is left out: \"" + ReplaceInvalidUtf8(line.substr(0, 80)) + "\""});
        return false;
    }
    attribute.strName = ReplaceInvalidUtf8(line.substr(0, colon));
    attribute.nOffset = offset;
    std::string_view rest = std::string_view(line).substr(colon + 1);
    // ':' marks base64 and '<' a URL; anything else, including an empty rest, is a plain value.
    const char form = rest.empty() ? ' ' : rest[0];
    if (form == ':' || form == '<')
        rest.remove_prefix(1);
    // Only leading spaces go. A plain value keeps its trailing ones, so "cn:  Ann " gives "Ann ",
    // while base64 is trimmed at both ends on the next line.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    const std::string where = "attribute \"" + attribute.strName + "\"";
    std::string bytes;
    if (form == ':')
    {
        const std::string_view encoded = TrimAsciiView(rest, " ");
        if (!IsBase64Text(encoded))
            m_arrIssues.push_back({RepairCode::BadBase64, offset, where + ": the value is no valid base64"});
        // Sized to the upper bound first, then cut to the count actually decoded.
        bytes.resize(Base64DecodedBound(encoded.size()));
        bytes.resize(DecodeBase64Into(encoded, reinterpret_cast<uint8_t*>(bytes.data())));
    }
    else
    {
        bytes.assign(rest);
        if (form == '<')
            m_arrIssues.push_back({RepairCode::UrlValueNotRead, offset,
                                   where + ": the value is named by the URL " + ReplaceInvalidUtf8(bytes) +
                                       ", which is not read; the URL is kept",
                                   false});
    }
    // Only bytes below 0x20 other than tab, CR and LF mark binary. Bytes of 0x80 and up stay text
    // and are left to ContactTextToUtf8.
    attribute.bBinary = std::any_of(
        bytes.begin(), bytes.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n'; });
    if (attribute.bBinary)
    {
        attribute.strValue = std::move(bytes);
        return true;
    }
    bool repaired = false;
    attribute.strValue = ContactTextToUtf8(bytes, &repaired);
    if (repaired)
        m_arrIssues.push_back({RepairCode::NotUtf8Value, offset, where + ": read as Windows-1252", false});
    return true;
}

bool LdifReader::Next(LdifEntry& entry)
{
    std::string line;
    size_t offset = 0;
    for (;;)
    {
        // Reset each round, so a skipped change record leaves nothing behind for the next entry.
        entry = LdifEntry();
        bool started = false, change = false;
        while (NextLine(line, offset))
        {
            // Empty lines before an entry are skipped; an empty line after its first attribute
            // ends it.
            if (line.empty())
            {
                if (started)
                    break;
                continue;
            }
            // A "-" ends one change of a modify record, which is skipped as a whole below.
            if (line[0] == '#' || line == "-")
                continue;
            LdifAttribute attribute;
            if (!ParseAttribute(line, offset, attribute))
                continue;
            const std::string name = BaseName(attribute.strName);
            if (!started)
                entry.nOffset = offset;
            const bool first = !started;
            started = true;
            // Any attribute clears m_bFirst, so "version" is set aside only when it is the file's
            // very first attribute; elsewhere it stays an ordinary attribute.
            if (name == "version" && m_bFirst && first)
            {
                // The version line belongs to the file, not to the entry after it.
                started = false;
                m_bFirst = false;
                continue;
            }
            m_bFirst = false;
            // Only a dn that is the entry's first attribute becomes strDn; a later dn line stays
            // among the attributes.
            if (name == "dn" && first)
                entry.strDn = std::move(attribute.strValue);
            else if (name == "changetype")
                change = change || !EqualsAsciiNoCase(attribute.strValue, "add");
            else if (name != "control")
                entry.arrAttributes.push_back(std::move(attribute));
        }
        // Reached when the text ends with no attribute read; a change record at the very end loops
        // once more and ends here.
        if (!started)
            return false;
        if (!change)
            return true;
        m_arrIssues.push_back({RepairCode::ChangeRecordSkipped, entry.nOffset,
                               "the record of \"" + entry.strDn +
                                   "\" describes a change to a directory, not an entry, and is left out"});
    }
}

} // namespace velquin
