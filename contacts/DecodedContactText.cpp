// Contact export text made UTF-8 line by line.
#include "contacts/DecodedContactText.h"

#include "platform/TextConv.h"

#include <algorithm>

namespace velquin
{

DecodedContactText::DecodedContactText(std::string_view bytes, std::vector<ContactReadIssue>& issues)
{
    // Text valid as a whole is taken as it is; m_arrLines stays empty and ByteOffset returns
    // offsets unchanged.
    if (IsValidUtf8(bytes))
    {
        m_strText = bytes;
        return;
    }
    // CSV's and the tab exports' own characters are ASCII, which both readings read alike, so the
    // fields are split the same either way.
    m_strText.reserve(bytes.size() + bytes.size() / 8);
    for (size_t start = 0; start < bytes.size();)
    {
        // Each line keeps its '\n'; a last line without one runs to the end. For "ab\ncd" the ends
        // are 3, then min(npos, 4) + 1 = 5.
        const size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
        bool repaired = false;
        // The line's place is recorded before its converted text is appended, so nText is where it
        // starts in the text.
        m_arrLines.push_back({m_strText.size(), start, end - start});
        m_strText += ContactTextToUtf8(bytes.substr(start, end - start), &repaired);
        if (repaired)
            AddContactReadIssue(issues, {RepairCode::NotUtf8Line, start, "read as Windows-1252", false});
        start = end;
    }
}

size_t DecodedContactText::ByteOffset(size_t textOffset) const
{
    // upper_bound finds the first line starting after textOffset; the line before it holds the
    // offset.
    const auto after = std::upper_bound(m_arrLines.begin(), m_arrLines.end(), textOffset,
                                        [](size_t off, const Line& line) { return off < line.nText; });
    if (after == m_arrLines.begin())
        return textOffset;
    const Line& line = *(after - 1);
    // The distance into the line is clamped to its byte length, since converted text can be
    // longer: with nText 10, nByte 8 and nBytes 4, offset 13 gives 11 and offset 16 gives 12.
    return line.nByte + std::min(textOffset - line.nText, line.nBytes);
}

ContactReadIssue CsvRepairIssue(const ItemRepair& repair, const DecodedContactText* text)
{
    // Without text, offsets already are byte offsets and stand as they are.
    const auto place = [&](uint64_t offset) { return text ? text->ByteOffset(size_t(offset)) : offset; };
    ContactReadIssue issue{
        repair.code, place(repair.nOffset),
        repair.code == RepairCode::NotUtf8
            ? "bytes that are no UTF-8 replaced by U+FFFD"
            : "the field that opens with a quote here does not close on its line; the quote "
              "was read as text and the record ends with its line",
        false};
    issue.nCount = repair.nCount;
    for (uint64_t more : repair.arrMorePlaces)
        issue.arrMorePlaces.push_back(place(more));
    return issue;
}

} // namespace velquin
