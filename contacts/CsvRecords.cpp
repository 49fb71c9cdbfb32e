// The comma-separated record reader.
#include "contacts/CsvRecords.h"

#include "platform/TextConv.h"

#include <algorithm>

namespace velquin
{

void CsvContents::AddRepair(const char* code, size_t offset)
{
    auto it = std::find_if(arrRepairs.begin(), arrRepairs.end(),
                           [&](const CsvRepair& repair) { return repair.strCode == code; });
    if (it == arrRepairs.end())
        it = arrRepairs.insert(arrRepairs.end(), CsvRepair{code, 0, {}});
    it->nCount += 1;
    // A record with several bad fields is one place.
    if (it->arrOffsets.size() < kCsvRepairPlacesKept &&
        (it->arrOffsets.empty() || it->arrOffsets.back() != offset))
        it->arrOffsets.push_back(offset);
}

CsvContents ReadCsvRecords(std::string_view text, const std::function<void(CsvRecord&&)>& each)
{
    CsvContents out;
    size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (pos < text.size())
    {
        CsvRecord record;
        record.nOffset = pos;
        std::string field;
        bool atRecordEnd = false;
        while (!atRecordEnd)
        {
            field.clear();
            if (pos < text.size() && text[pos] == '"')
            {
                ++pos;
                bool closed = false;
                while (pos < text.size())
                {
                    const size_t quote = text.find('"', pos);
                    if (quote == std::string_view::npos)
                    {
                        field.append(text.substr(pos));
                        pos = text.size();
                        break;
                    }
                    field.append(text.substr(pos, quote - pos));
                    pos = quote + 1;
                    if (pos < text.size() && text[pos] == '"')
                    {
                        field += '"';
                        ++pos;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (!closed)
                    out.AddRepair("QuoteNotClosed", record.nOffset);
            }
            // The unquoted field, or what follows a closing quote, up to the separator or line end.
            const size_t end = std::min(text.find_first_of(",\r\n", pos), text.size());
            field.append(text.substr(pos, end - pos));
            pos = end;
            if (!IsValidUtf8(field))
            {
                field = ReplaceInvalidUtf8(field);
                out.AddRepair("NotUtf8", record.nOffset);
            }
            record.arrFields.push_back(field);
            if (pos < text.size() && text[pos] == ',')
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
        const bool blank = record.arrFields.size() == 1 && record.arrFields[0].empty();
        if (blank)
            continue;
        if (each)
            each(std::move(record));
        else
            out.arrRecords.push_back(std::move(record));
    }
    return out;
}

} // namespace velquin
