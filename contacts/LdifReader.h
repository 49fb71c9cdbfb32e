// A reader of LDIF content (RFC 2849), the form in which the Mozilla family exports an address book: one
// entry per call, with its distinguished name and its attributes, every value decoded to UTF-8. It knows
// nothing of cards; LdifAddressBook turns the entries into them.
//
// The text is lines ended by LF or CR LF. A line that begins with one space continues the line before it
// (the space is dropped); a line that begins with "#" is a comment, continuation lines included; empty
// lines end an entry. An attribute line is "name: value", "name:: base64" or "name:< URL"; the name may
// carry options ("cn;lang-de"). A "version:" line may stand before the first entry.
#pragma once

#include "contacts/ContactCard.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

struct LdifAttribute
{
    std::string strName;  // the attribute description as written, options included
    std::string strValue; // UTF-8; for a "name:< URL" line, the URL as written (never fetched)
    size_t nOffset = 0;   // of the attribute's line in the text
    // The value is no text (control characters other than tab and line breaks: a photo, a certificate):
    // strValue holds its bytes as they are.
    bool bBinary = false;
};

struct LdifEntry
{
    std::string strDn;                        // the distinguished name; empty when the entry has none
    std::vector<LdifAttribute> arrAttributes; // in file order, without dn, changetype and control lines
    size_t nOffset = 0;                       // of the entry's first line
};

class LdifReader
{
public:
    // The reader keeps a view of the text: it must outlive the reader.
    explicit LdifReader(std::string_view text);

    // The next entry; false at the end of the text. An entry that describes a change of a directory
    // (changetype modify, delete, modrdn or moddn) is no entry and is skipped with an issue.
    bool Next(LdifEntry& entry);

    // What was met so far, in file order: "NotUtf8Value" (a value read as Windows-1252), "UrlValueNotRead"
    // (a value named by URL, kept as its URL), "BadBase64" (decoded leniently: bytes may be missing),
    // "LineWithoutColon" and "ChangeRecordSkipped" (text left out).
    const std::vector<ContactReadIssue>& Issues() const { return m_arrIssues; }

private:
    // The next logical line (continuations joined, CR dropped) and its offset; false at the end.
    bool NextLine(std::string& line, size_t& offset);
    // Decodes one attribute line into the entry; false (with an issue) when the line has no colon.
    bool ParseAttribute(const std::string& line, size_t offset, LdifAttribute& attribute);

    std::string_view m_text;
    size_t m_pos = 0;
    bool m_bFirst = true; // no entry read yet: a "version:" line may come
    std::vector<ContactReadIssue> m_arrIssues;
};

} // namespace velquin
