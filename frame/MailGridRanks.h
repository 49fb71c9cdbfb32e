// The mail grid's sort keys: for a column, the rank of every row by that column's key, made once and kept
// until the rows change, so that arranging, grouping and filtering a folder of 200,000 rows order small
// integers and never compare a row's text again.
//
// Invariants:
//  1. Equal keys have equal ranks and a smaller key has a smaller rank; ranks run from 0 to Count() - 1
//     without gaps, so a counting sort by rank needs Count() buckets.
//  2. Ranks cover every row, shown or filtered out: a filter change reuses them.
//  3. The rows' key fields (From, To, Subject, date, attachment count) do not change after a row is added;
//     adding or removing rows calls Forget.
#pragma once

#include "frame/MailGridTextRanker.h"
#include "records/MailRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velquin
{

class MailGridRanks
{
public:
    using Rows = std::vector<std::unique_ptr<MailItemDetail>>;

    struct Ranks
    {
        std::vector<uint32_t> rank; // by row index
        uint32_t count = 0;         // distinct keys
    };

    // The ranks of all rows by the column of the mail grid (MailGridModel::Column). The keys: From, To and
    // Subject by their text with A-Z folded to a-z, byte by byte; Date by its time, invalid dates first;
    // Attachment by the count; Importance and Type are alike for every row. byGroup ranks by the group key
    // instead: a date's calendar day, whether a mail has attachments.
    const Ranks& Of(const Rows& rows, int column, bool byGroup);

    // The rows changed: ranks are made again when next asked for.
    void Forget();
    // The rows are gone: forgets the ranks and gives their memory back.
    void Release();

private:
    struct Slot
    {
        Ranks ranks;
        bool valid = false;
    };
    std::vector<Slot> m_slots; // by column * 2 + byGroup
    MailGridTextRanker m_text;
};

} // namespace velquin
