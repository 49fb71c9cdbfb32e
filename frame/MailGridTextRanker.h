// Ranks the rows of the mail grid by a text column (From, To, Subject), the order the grid sorts and groups
// them in.
//
// Invariants:
//  1. Texts compare by their bytes with A-Z folded to a-z, unsigned, a prefix before the longer text (the
//     order of std::string's operator< on the folded texts); equal folded texts get one rank, and ranks
//     run from 0 without gaps.
//  2. The rows are read in their own order, each of them once, and again only for the first row of each
//     distinct text and for texts that share their first eight bytes with a different text: rows lie all
//     over the heap, and going back to them in sorted order costs more than the sort itself.
//  3. A hash of the whole folded text tells repeated texts from different ones; a last pass in row order
//     checks every row against the first row of its rank, and if two different texts ever had one hash
//     the column is ranked again without hashes. The ranks never depend on the hash.
//  4. The working memory (24 bytes a row) is kept from one column to the next until Release: fresh pages
//     cost more than the work done in them.
#pragma once

#include "records/MailRecords.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace velquin
{

class MailGridTextRanker
{
public:
    // A hash of a text that gives texts equal but for the case of A-Z one value.
    using Hash = uint64_t (*)(std::string_view text);

    // hash replaces the ranker's own in tests that give different texts one hash.
    explicit MailGridTextRanker(Hash hash = FoldedHash) : m_hash(hash) {}

    // Sets rank (by row index) to the rows' ranks by the column (MailGridModel::kColFrom, kColTo or
    // kColSubject); returns the count of distinct texts.
    uint32_t Rank(const std::vector<std::unique_ptr<MailItemDetail>>& rows, int column,
                  std::vector<uint32_t>& rank);

    // Gives the working memory back.
    void Release();

    // The ranker's own hash.
    static uint64_t FoldedHash(std::string_view text);

private:
    class Pass;

    // A row with the first eight bytes of its folded text as one number, which ends most comparisons.
    struct KeyedRow
    {
        uint64_t key;
        uint64_t hash; // texts of eight bytes or fewer: 0 (the key and the size tell them apart)
        uint32_t row;
        uint32_t tail; // the text's size, or 9 for a longer text
    };

    Hash m_hash;
    std::vector<KeyedRow> m_sorted;
    std::vector<uint32_t> m_firstOfRank; // a row of each rank, the first in the sorted rows
};

} // namespace velquin
