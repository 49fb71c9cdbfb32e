// The text of a contact export as UTF-8 whatever its lines were written in: every line that is not UTF-8
// is read as Windows-1252 (the system code page the Windows clients export in), and offsets into the
// text are turned back into offsets of the file's bytes, which is what a report must name.
#pragma once

#include "contacts/ContactCard.h"
#include "contacts/CsvRecords.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

class DecodedContactText
{
public:
    // Decodes the bytes; the lines read as Windows-1252 add one "NotUtf8Line" issue (a repair: nothing
    // is lost) to issues, with their count and the byte offsets of the first few.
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

// One kind of repair of the CSV reader as an issue of the book (a repair, bLoss false): its count, its
// places (offsets into text's Text() turned into offsets of the file's bytes; as they stand without
// text) and what it did.
ContactReadIssue CsvRepairIssue(const ItemRepair& repair, const DecodedContactText* text = nullptr);

} // namespace velquin
