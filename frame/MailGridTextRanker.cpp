// Ranks of the mail grid's rows by a text column.
#include "frame/MailGridTextRanker.h"

#include "frame/MailGridModel.h"
#include "platform/AsciiText.h"

#include <algorithm>

namespace velquin
{
namespace
{

// Eight bytes of the folded text from byte `at`, big-endian, zero past its end: numbers in the order of
// the folded texts' byte comparison, except that texts equal here may still differ further on.
uint64_t FoldedChunk(std::string_view text, size_t at)
{
    uint64_t key = 0;
    for (size_t i = at; i < at + 8; ++i)
        key = key << 8 | (i < text.size() ? static_cast<unsigned char>(LowerAsciiChar(text[i])) : 0u);
    return key;
}

// Compares the folded texts as std::string's operator< compares them (bytes unsigned), from byte `from` on,
// where both are known to be equal before it.
int CompareFolded(std::string_view a, std::string_view b, size_t from)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = from; i < common; ++i)
    {
        const auto ca = static_cast<unsigned char>(LowerAsciiChar(a[i]));
        const auto cb = static_cast<unsigned char>(LowerAsciiChar(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool EqualFoldedFrom(std::string_view a, std::string_view b, size_t from)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = from; i < a.size(); ++i)
        if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i]))
            return false;
    return true;
}

// One text, as far as the hash tells, among texts that agree on their first eight bytes: its rows are a run
// of the sorted rows.
struct Group
{
    uint32_t first; // into the sorted rows
    uint32_t end;
};

// A group with eight bytes of its text from some depth on.
struct KeyedGroup
{
    uint64_t key;
    uint32_t group;
    uint32_t tail; // the text's size, or depth + 9 for a text that goes on past these bytes
};

} // namespace

// One ranking of one column.
class MailGridTextRanker::Pass
{
public:
    // Without a hash, every text longer than eight bytes is a group of its own: slower, but exact alone.
    Pass(MailGridTextRanker& ranker, const std::vector<std::unique_ptr<MailItemDetail>>& rows, int column,
         std::vector<uint32_t>& rank, Hash hash)
        : m_sorted(ranker.m_sorted), m_firstOfRank(ranker.m_firstOfRank), m_rows(rows), m_column(column),
          m_rank(rank), m_hash(hash)
    {
    }

    // False when two different texts had one hash; the ranks are then unfinished.
    bool Run()
    {
        m_rank.resize(m_rows.size());
        m_firstOfRank.clear();
        m_firstOfRank.reserve(m_rows.size());
        SortRows();
        // Rows with equal first bytes and size hold one text if they have one hash or are not longer than
        // the key; else their texts (one row of each) are ranked further.
        std::vector<KeyedGroup> groups;
        for (uint32_t run = 0; run < m_sorted.size();)
        {
            uint32_t runEnd = run + 1;
            bool oneHash = true;
            for (; runEnd < m_sorted.size() && m_sorted[runEnd].key == m_sorted[run].key &&
                   m_sorted[runEnd].tail == m_sorted[run].tail;
                 ++runEnd)
                oneHash = oneHash && m_sorted[runEnd].hash == m_sorted[run].hash;
            if (oneHash || m_sorted[run].tail <= 8)
                Give(run, runEnd);
            else
            {
                MakeGroups(run, runEnd, groups);
                RankGroups(groups.data(), groups.data() + groups.size(), 8);
            }
            run = runEnd;
        }
        return !m_hash || EveryRowIsItsRanksText();
    }

private:
    const std::string& Text(uint32_t row) const { return MailGridModel::ColumnText(*m_rows[row], m_column); }
    const std::string& GroupText(uint32_t group) const { return Text(m_sorted[m_groups[group].first].row); }

    // One pass over the rows in their order, then rows with equal first bytes, size and hash side by side.
    void SortRows()
    {
        m_sorted.resize(m_rows.size());
        for (uint32_t row = 0; row < m_sorted.size(); ++row)
        {
            const std::string& text = Text(row);
            const bool longer = text.size() > 8;
            m_sorted[row] = KeyedRow{FoldedChunk(text, 0),
                                     !longer  ? 0
                                     : m_hash ? m_hash(text)
                                              : row,
                                     row, static_cast<uint32_t>(std::min<size_t>(text.size(), 9))};
        }
        std::sort(m_sorted.begin(), m_sorted.end(),
                  [](const KeyedRow& a, const KeyedRow& b)
                  {
                      if (a.key != b.key)
                          return a.key < b.key;
                      return a.tail != b.tail ? a.tail < b.tail : a.hash < b.hash;
                  });
    }

    // The runs of one hash inside the sorted rows [first, end).
    void MakeGroups(uint32_t first, uint32_t end, std::vector<KeyedGroup>& groups)
    {
        groups.clear();
        m_groups.clear();
        for (uint32_t i = first; i < end; ++i)
        {
            if (i == first || m_sorted[i].hash != m_sorted[i - 1].hash)
            {
                groups.push_back(KeyedGroup{0, static_cast<uint32_t>(m_groups.size()), 0});
                m_groups.push_back(Group{i, i});
            }
            m_groups.back().end = i + 1;
        }
    }

    // Ranks the groups of [begin, end), whose texts agree on their first `depth` bytes, by a
    // most-significant-first radix sort eight bytes at a time: a text is read about once for each eight
    // bytes it shares with others. A run of equal eight bytes and equal tail below depth + 9 holds equal
    // texts: a text that ends inside the eight bytes, padded with zeros, equals only a text of its own size
    // (a longer one has it as a prefix and sorts after it).
    void RankGroups(KeyedGroup* begin, KeyedGroup* end, size_t depth)
    {
        for (KeyedGroup* k = begin; k != end; ++k)
        {
            const std::string& text = GroupText(k->group);
            k->key = FoldedChunk(text, depth);
            k->tail = static_cast<uint32_t>(std::min(text.size(), depth + 9));
        }
        std::sort(begin, end,
                  [](const KeyedGroup& a, const KeyedGroup& b)
                  { return a.key != b.key ? a.key < b.key : a.tail < b.tail; });
        for (KeyedGroup* run = begin; run != end;)
        {
            KeyedGroup* runEnd = run + 1;
            while (runEnd != end && runEnd->key == run->key && runEnd->tail == run->tail)
                ++runEnd;
            if (runEnd - run == 1 || run->tail <= depth + 8 || AllEqual(run, runEnd, depth + 8))
                Give(run, runEnd);
            else if (depth + 8 >= kMaxRadixDepth)
                RankByComparing(run, runEnd, depth + 8);
            else
                RankGroups(run, runEnd, depth + 8);
            run = runEnd;
        }
    }

    // Texts that agree on their first kMaxRadixDepth bytes (long recipient lists) are sorted by comparing
    // them whole, which keeps the recursion shallow whatever their size.
    static constexpr size_t kMaxRadixDepth = 512;

    void RankByComparing(KeyedGroup* begin, KeyedGroup* end, size_t from)
    {
        std::sort(begin, end,
                  [&](const KeyedGroup& a, const KeyedGroup& b)
                  { return CompareFolded(GroupText(a.group), GroupText(b.group), from) < 0; });
        for (KeyedGroup* run = begin; run != end;)
        {
            KeyedGroup* runEnd = run + 1;
            while (runEnd != end && EqualFoldedFrom(GroupText(run->group), GroupText(runEnd->group), from))
                ++runEnd;
            Give(run, runEnd);
            run = runEnd;
        }
    }

    bool AllEqual(const KeyedGroup* begin, const KeyedGroup* end, size_t from) const
    {
        const std::string& first = GroupText(begin->group);
        for (const KeyedGroup* k = begin + 1; k != end; ++k)
            if (!EqualFoldedFrom(first, GroupText(k->group), from))
                return false;
        return true;
    }

    // Equal texts: one rank, the next in order (runs are ranked left to right).
    void Give(uint32_t first, uint32_t end)
    {
        const auto rank = static_cast<uint32_t>(m_firstOfRank.size());
        m_firstOfRank.push_back(m_sorted[first].row);
        for (uint32_t i = first; i < end; ++i)
            m_rank[m_sorted[i].row] = rank;
    }

    void Give(const KeyedGroup* begin, const KeyedGroup* end)
    {
        const auto rank = static_cast<uint32_t>(m_firstOfRank.size());
        m_firstOfRank.push_back(m_sorted[m_groups[begin->group].first].row);
        for (const KeyedGroup* k = begin; k != end; ++k)
            for (uint32_t i = m_groups[k->group].first; i < m_groups[k->group].end; ++i)
                m_rank[m_sorted[i].row] = rank;
    }

    // The check of the hash, in row order: the texts of a rank lie in memory as the rows do, and the first
    // texts of the ranks are few where many rows share them.
    bool EveryRowIsItsRanksText() const
    {
        for (uint32_t row = 0; row < m_rows.size(); ++row)
        {
            const uint32_t first = m_firstOfRank[m_rank[row]];
            if (first == row)
                continue;
            const std::string& text = Text(row);
            const std::string& firstText = Text(first);
            if (text != firstText && !EqualFoldedFrom(text, firstText, 0)) // mostly the same bytes
                return false;
        }
        return true;
    }

    std::vector<KeyedRow>& m_sorted;
    std::vector<uint32_t>& m_firstOfRank;
    const std::vector<std::unique_ptr<MailItemDetail>>& m_rows;
    const int m_column;
    std::vector<uint32_t>& m_rank;
    const Hash m_hash;
    std::vector<Group> m_groups;
};

uint32_t MailGridTextRanker::Rank(const std::vector<std::unique_ptr<MailItemDetail>>& rows, int column,
                                  std::vector<uint32_t>& rank)
{
    if (!Pass(*this, rows, column, rank, m_hash).Run())
        Pass(*this, rows, column, rank, nullptr).Run();
    return static_cast<uint32_t>(m_firstOfRank.size());
}

void MailGridTextRanker::Release()
{
    m_sorted = {};
    m_firstOfRank = {};
}

uint64_t MailGridTextRanker::FoldedHash(std::string_view text)
{
    // One multiply-and-shift round for each eight bytes (the mixing of MurmurHash3's finaliser): the hash
    // only has to tell texts apart, and a collision costs time, never a wrong order.
    uint64_t h = text.size() * 0x9E3779B97F4A7C15ull;
    for (size_t at = 0; at < text.size(); at += 8)
    {
        h = (h ^ FoldedChunk(text, at)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    return h;
}

} // namespace velquin
