// Comma-separated text as records of fields (RFC 4180, read leniently): the contacts CSV of a Google
// Takeout export, the CSV exports of address books and the tab-separated ones of the Mozilla family.
#pragma once

#include "records/ItemRepair.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

struct CsvRecord
{
    std::vector<std::string> arrFields;      // UTF-8, unquoted
    size_t nOffset = 0;                      // of the record's first byte
    std::vector<size_t> arrStrayQuotes = {}; // the offsets of the quotes its reading took as text
};

struct CsvContents
{
    std::vector<CsvRecord> arrRecords; // the header row first, when the text has one
    // Where the text was repaired, one record per kind (AddRepair: how often, and where the first few
    // lie) in the order first met: StrayQuote (a quote read as text, at the quote's offset) and NotUtf8 (a
    // field whose bytes that are no UTF-8 each became U+FFFD, at the record's offset). A file of a million
    // bad fields gives one record, not a million, so the repairs stay small beside the text. The offsets
    // are of the text read; the records' details are empty.
    std::vector<ItemRepair> arrRepairs;

    // Counts one repair of the kind code at offset.
    void AddRepair(RepairCode code, size_t offset);
};

// Fields are separated by the delimiter (a comma unless the export uses tabs) and records by CR LF, LF
// or CR. A field that begins with a double quote runs to the next lone quote: delimiters and line breaks
// inside it are its text and a doubled quote is one quote; text after the closing quote joins the field. A
// quote inside an unquoted field is text. A byte order mark at the start is skipped. Blank lines are no
// records.
//
// A stray quote must not take the rest of the file into one field. So a quote is read as text (a
// StrayQuote repair), and its field and record end with their line, when the field it opens never
// closes, when it runs over a line end and its closing quote is followed by more text, or when it runs
// over a line end, leaves its record with another number of fields than the header (the first record)
// has, and its line read with the quote as text has just the header's number.
//
// With each given, every record is handed to it as it is read instead of kept in arrRecords (which
// stays empty): a big file is never held as records too.
CsvContents ReadCsvRecords(std::string_view text, char delimiter = ',',
                           const std::function<void(CsvRecord&&)>& each = {});

} // namespace velquin
