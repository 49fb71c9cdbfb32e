// The text of a contact export as UTF-8 whatever its lines were written in: every line that is not UTF-8
// is read as Windows-1252 (the system code page the Windows clients export in), and offsets into the
// text are turned back into offsets of the file's bytes, which is what a report must name.
#pragma once

#include "contacts/ContactCard.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

class DecodedContactText
{
public:
    // Decodes the bytes; each line read as Windows-1252 adds a "NotUtf8Line" issue (a repair: nothing
    // is lost) with the line's byte offset to issues.
    DecodedContactText(std::string_view bytes, std::vector<ContactReadIssue>& issues);

    const std::string& Text() const { return m_strText; }

    // The offset in the file's bytes of an offset into Text().
    size_t ByteOffset(size_t textOffset) const;

private:
    struct Line
    {
        size_t nText;  // where the line starts in the text
        size_t nByte;  // and in the file
        size_t nBytes; // its length in the file
    };
    std::string m_strText;
    std::vector<Line> m_arrLines; // empty when the text is the file's bytes
};

} // namespace velquin
