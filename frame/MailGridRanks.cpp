// Ranks of the mail grid's rows by a column.
#include "frame/MailGridRanks.h"

#include "frame/MailGridModel.h"

#include <algorithm>
#include <bit>

namespace velquin
{
namespace
{

// A row with its key as one number.
struct KeyedRow
{
    uint64_t key;
    uint32_t row;
};

// A number as a key in the order of the numbers: the sign bit flipped for positives, every bit for
// negatives (IEEE 754 doubles order by magnitude within a sign).
uint64_t OrderedKey(double value)
{
    if (value == 0)
        value = 0; // -0.0 equals 0.0
    const auto bits = std::bit_cast<uint64_t>(value);
    return bits >> 63 ? ~bits : bits | uint64_t{1} << 63;
}

void RankNumbers(const MailGridRanks::Rows& rows, double (*keyOf)(const MailItemDetail&),
                 MailGridRanks::Ranks& out)
{
    std::vector<KeyedRow> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keyed[i] = KeyedRow{OrderedKey(keyOf(*rows[i])), static_cast<uint32_t>(i)};
    std::sort(keyed.begin(), keyed.end(), [](const KeyedRow& a, const KeyedRow& b) { return a.key < b.key; });
    uint32_t rank = 0;
    for (size_t i = 0; i < keyed.size(); ++i)
    {
        if (i > 0 && keyed[i].key != keyed[i - 1].key)
            ++rank;
        out.rank[keyed[i].row] = rank;
    }
    out.count = keyed.empty() ? 0 : rank + 1;
}

// Invalid dates rank first, with the empty cells; a group holds one calendar day (the local day: the
// date's days since 1899-12-30 without their fraction).
double DateKey(const MailItemDetail& item)
{
    return item.dtDate.IsValid() ? item.dtDate.Days() : -1e300;
}

double DayKey(const MailItemDetail& item)
{
    return item.dtDate.IsValid() ? static_cast<double>(static_cast<int64_t>(item.dtDate.Days())) : -1e300;
}

double AttachmentKey(const MailItemDetail& item)
{
    return std::max(0, item.nAttachmentCount);
}

double HasAttachmentKey(const MailItemDetail& item)
{
    return item.nAttachmentCount > 0;
}

} // namespace

const MailGridRanks::Ranks& MailGridRanks::Of(const Rows& rows, int column, bool byGroup)
{
    const bool text = column == MailGridModel::kColFrom || column == MailGridModel::kColTo ||
                      column == MailGridModel::kColSubject;
    const size_t index = static_cast<size_t>(column) * 2 + (byGroup && !text); // text groups as it sorts
    if (m_slots.size() <= index)
        m_slots.resize(index + 1);
    Slot& slot = m_slots[index];
    if (slot.valid)
        return slot.ranks;
    Ranks& out = slot.ranks;
    out.rank.assign(rows.size(), 0);
    out.count = rows.empty() ? 0 : 1;
    if (text)
        out.count = m_text.Rank(rows, column, out.rank);
    else if (column == MailGridModel::kColDate)
        RankNumbers(rows, byGroup ? DayKey : DateKey, out);
    else if (column == MailGridModel::kColAttachment)
        RankNumbers(rows, byGroup ? HasAttachmentKey : AttachmentKey, out);
    slot.valid = true;
    return out;
}

void MailGridRanks::Forget()
{
    for (Slot& slot : m_slots)
        slot.valid = false;
}

void MailGridRanks::Release()
{
    m_slots = {};
    m_text.Release();
}

} // namespace velquin
