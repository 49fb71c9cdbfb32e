// Comma-separated text as records of fields (RFC 4180, read leniently): the contacts CSV of a Google
// Takeout export and the CSV exports of address books.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

struct CsvRecord
{
    std::vector<std::string> arrFields; // UTF-8, unquoted
    size_t nOffset = 0;                 // of the record's first byte
};

// One kind of repair of the text: how many fields it took and where the first few lie. A file of a
// million bad fields gives one record, not a million, so the repairs stay small beside the text.
struct CsvRepair
{
    std::string strCode;
    size_t nCount = 0;
    std::vector<size_t> arrOffsets; // of the records of the first kCsvRepairPlacesKept repairs, in order
};

constexpr size_t kCsvRepairPlacesKept = 5;

struct CsvContents
{
    std::vector<CsvRecord> arrRecords; // the header row first, when the text has one
    // Where the text was repaired, one entry per kind in the order first met: "QuoteNotClosed" (the last
    // field ran to the end of the text) and "NotUtf8" (bytes that are no UTF-8 each became U+FFFD).
    std::vector<CsvRepair> arrRepairs;

    // Counts one repair of the kind code in the record at offset.
    void AddRepair(const char* code, size_t offset);
};

// Fields are separated by commas and records by CR LF, LF or CR. A field that begins with a double quote
// runs to the next lone quote: commas and line breaks inside it are its text and a doubled quote is one
// quote; text after the closing quote joins the field. A quote inside an unquoted field is text. A byte
// order mark at the start is skipped. Blank lines are no records. With each given, every record is handed
// to it as it is read instead of kept in arrRecords (which stays empty): a big file is never held as
// records too.
CsvContents ReadCsvRecords(std::string_view text, const std::function<void(CsvRecord&&)>& each = {});

} // namespace velquin
