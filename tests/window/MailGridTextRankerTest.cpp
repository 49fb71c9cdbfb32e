// The mail grid's ranks of a text column: the order of the folded texts whatever the hash says.
#include "frame/MailGridTextRanker.h"

#include "frame/MailGridModel.h"
#include "platform/AsciiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace velquin
{
namespace
{

using namespace std::string_literals;

// The ranks a plain sort of the folded texts gives: equal texts one rank, ranks without gaps.
std::vector<uint32_t> ExpectedRanks(const std::vector<std::string>& texts)
{
    std::vector<std::string> distinct;
    for (const auto& t : texts)
        distinct.push_back(LowerAscii(t));
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<uint32_t> ranks;
    for (const auto& t : texts)
        ranks.push_back(static_cast<uint32_t>(
            std::lower_bound(distinct.begin(), distinct.end(), LowerAscii(t)) - distinct.begin()));
    return ranks;
}

uint64_t OneHashForAll(std::string_view)
{
    return 42;
}

uint64_t HashOfSize(std::string_view text)
{
    return text.size();
}

// Texts that share their first eight bytes, or all of a long stretch, differ in case only, end inside the
// key or just past it, hold NUL and bytes past ASCII; each many times over, in a shuffled order. With the
// ranker's own hash, and with hashes that give different texts one value (the check then ranks the column
// again), the ranks are those of a plain sort.
TEST(MailGridTextRanker, RanksAreThoseOfAPlainSortWhateverTheHash)
{
    const std::string longStem(600, 'x'); // past the depth where texts are compared whole
    const std::vector<std::string> kinds = {"",
                                            "a",
                                            "A",
                                            "abcdefgh",
                                            "ABCDEFGH",
                                            "abcdefg",
                                            "abcdefgh\0"s,
                                            "abcdefghi",
                                            "abcdefghI",
                                            "abcdefghj",
                                            "abcdefgh\x80",
                                            "Re: lunch on friday",
                                            "Re: lunch on Friday!",
                                            "Re: meeting",
                                            longStem + "a",
                                            longStem + "B",
                                            longStem + "b",
                                            longStem,
                                            "\xC3\x84rger"};
    std::mt19937 rng(11);
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i)
        texts.push_back(kinds[rng() % kinds.size()]);
    std::vector<std::unique_ptr<MailItemDetail>> rows;
    for (const auto& t : texts)
    {
        rows.push_back(std::make_unique<MailItemDetail>());
        rows.back()->strSubject = t;
        rows.back()->strFrom = t + "@example.org";
    }
    const std::vector<uint32_t> expected = ExpectedRanks(texts);
    const uint32_t distinct = *std::max_element(expected.begin(), expected.end()) + 1;
    std::vector<std::string> from;
    for (const auto& t : texts)
        from.push_back(t + "@example.org");
    const std::vector<uint32_t> expectedFrom = ExpectedRanks(from);

    struct Case
    {
        const char* name;
        MailGridTextRanker::Hash hash;
    };
    const Case cases[] = {
        {"own", MailGridTextRanker::FoldedHash}, {"one for all", OneHashForAll}, {"by size", HashOfSize}};
    for (const Case& c : cases)
    {
        MailGridTextRanker ranker(c.hash);
        std::vector<uint32_t> rank;
        EXPECT_EQ(ranker.Rank(rows, MailGridModel::kColSubject, rank), distinct) << c.name;
        EXPECT_EQ(rank, expected) << c.name;
        // Its working memory reused for the next column, and given back.
        ranker.Rank(rows, MailGridModel::kColFrom, rank);
        EXPECT_EQ(rank, expectedFrom) << c.name;
        ranker.Release();
        ranker.Rank(rows, MailGridModel::kColSubject, rank);
        EXPECT_EQ(rank, expected) << c.name;
    }
}

} // namespace
} // namespace velquin
