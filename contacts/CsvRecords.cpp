// The comma-separated record reader.
#include "contacts/CsvRecords.h"

#include "platform/TextConv.h"

#include <algorithm>

namespace velquin
{
namespace
{

constexpr size_t kNone = std::string_view::npos;

// One record as read from a position, with what its reading met; nothing is committed to the contents
// until the reader has chosen between two readings of the same bytes.
struct RecordRead
{
    CsvRecord record;
    size_t nEnd = 0;                                       // just past the record's line end
    size_t nLongQuote = kNone;                             // the first quoted field that ran over a line end
    std::vector<std::pair<RepairCode, size_t>> arrRepairs; // code and offset, each one
};

bool IsSeparator(char c, char delimiter)
{
    return c == delimiter || c == '\r' || c == '\n';
}

// Reads the record at pos; the quote at asText (if any) is read as an ordinary character.
RecordRead ReadRecord(std::string_view text, size_t pos, size_t asText, char delimiter)
{
    const char endChars[] = {delimiter, '\r', '\n'};
    const std::string_view ends(endChars, sizeof endChars);
    RecordRead r;
    r.record.nOffset = pos;
    std::string field;
    bool atRecordEnd = false;
    while (!atRecordEnd)
    {
        field.clear();
        if (pos < text.size() && text[pos] == '"' && pos != asText)
        {
            const size_t open = pos;
            size_t p = pos + 1;
            bool closed = false;
            while (p < text.size())
            {
                const size_t quote = text.find('"', p);
                if (quote == kNone)
                    break;
                field.append(text.substr(p, quote - p));
                p = quote + 1;
                if (p < text.size() && text[p] == '"')
                {
                    field += '"';
                    ++p;
                    continue;
                }
                closed = true;
                break;
            }
            const bool crossed = text.substr(open, (closed ? p : text.size()) - open).find_first_of("\r\n") !=
                                 std::string_view::npos;
            const bool wellClosed = closed && (p == text.size() || IsSeparator(text[p], delimiter));
            if (!closed || (crossed && !wellClosed))
            {
                // A quote that opens no field that ends: read as text, so that the field, and the
                // record with it, end where the line does instead of taking the records after it.
                r.arrRepairs.emplace_back(RepairCode::StrayQuote, open);
                field.clear();
            }
            else
            {
                pos = p;
                if (crossed && r.nLongQuote == kNone)
                    r.nLongQuote = open;
            }
        }
        // The unquoted field, or what follows a closing quote, up to the separator or line end.
        const size_t end = std::min(text.find_first_of(ends, pos), text.size());
        field.append(text.substr(pos, end - pos));
        pos = end;
        if (!IsValidUtf8(field))
        {
            field = ReplaceInvalidUtf8(field);
            r.arrRepairs.emplace_back(RepairCode::NotUtf8, r.record.nOffset);
        }
        r.record.arrFields.push_back(field);
        if (pos < text.size() && text[pos] == delimiter)
            ++pos;
        else
        {
            atRecordEnd = true;
            if (pos < text.size() && text[pos] == '\r')
                ++pos;
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
        }
    }
    r.nEnd = pos;
    return r;
}

} // namespace

void CsvContents::AddRepair(RepairCode code, size_t offset)
{
    velquin::AddRepair(arrRepairs, {code, {}, offset});
}

CsvContents ReadCsvRecords(std::string_view text, char delimiter,
                           const std::function<void(CsvRecord&&)>& each)
{
    CsvContents out;
    size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    size_t columns = 0; // the header's fields, once it is read
    while (pos < text.size())
    {
        RecordRead r = ReadRecord(text, pos, kNone, delimiter);
        if (columns != 0 && r.nLongQuote != kNone && r.record.arrFields.size() != columns)
        {
            // A field over several lines that leaves its record with the wrong number of fields most
            // likely began at a stray quote: when that quote read as text gives the line the header's
            // fields, that reading is the one taken.
            RecordRead line = ReadRecord(text, pos, r.nLongQuote, delimiter);
            if (line.record.arrFields.size() == columns)
            {
                line.arrRepairs.insert(line.arrRepairs.begin(), {RepairCode::StrayQuote, r.nLongQuote});
                r = std::move(line);
            }
        }
        for (const auto& [code, offset] : r.arrRepairs)
        {
            out.AddRepair(code, offset);
            if (code == RepairCode::StrayQuote)
                r.record.arrStrayQuotes.push_back(offset);
        }
        pos = r.nEnd;
        const bool blank = r.record.arrFields.size() == 1 && r.record.arrFields[0].empty();
        if (blank)
            continue;
        if (columns == 0)
            columns = r.record.arrFields.size();
        if (each)
            each(std::move(r.record));
        else
            out.arrRecords.push_back(std::move(r.record));
    }
    return out;
}

} // namespace velquin
