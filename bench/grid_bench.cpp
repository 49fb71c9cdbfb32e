// Times the mail grid's model on a generated folder: rows arriving in batches, Arrange By, Show in
// Groups and the filter bar, in milliseconds of processor time, beside its peer: a plain stable sort of
// the same subject texts, so a busy machine shows in both. Prints one `name: value` line per figure.
//   grid_bench ROWS SEED
#include "frame/MailGridModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

using namespace velquin;

namespace
{

std::string Word(std::mt19937& rng, int length)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string word;
    for (int i = 0; i < length; ++i)
        word.push_back(kLetters[rng() % (sizeof kLetters - 1)]);
    return word;
}

// Processor time of this process: the figures stay comparable on a machine busy with other work.
double Ms(std::clock_t since)
{
    return 1000.0 * static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 20261213u);

    // A folder's worth of rows: 2,000 senders, subjects of three words, dates over ten years.
    std::vector<std::string> senders;
    for (int i = 0; i < 2000; ++i)
        senders.push_back(Word(rng, 6) + " <" + Word(rng, 8) + "@example.org>");
    std::vector<std::unique_ptr<MailItemDetail>> all;
    all.reserve(rows);
    for (int i = 0; i < rows; ++i)
    {
        auto m = std::make_unique<MailItemDetail>();
        m->strFrom = senders[rng() % senders.size()];
        m->strTo = senders[rng() % senders.size()];
        m->strSubject = Word(rng, 5) + " " + Word(rng, 7) + " " + Word(rng, 4);
        m->dtDate = OleDate(40000.0 + (rng() % 3650) + (rng() % 1440) / 1440.0);
        m->nAttachmentCount = rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 3) : 0;
        all.push_back(std::move(m));
    }

    // The peer: what sorting the Subject column's texts costs in a plain string vector.
    std::vector<std::string> subjects;
    subjects.reserve(all.size());
    for (const auto& m : all)
        subjects.push_back(m->strSubject);
    std::clock_t t0 = std::clock();
    std::stable_sort(subjects.begin(), subjects.end());
    const double plainSort = Ms(t0);

    MailGridModel grid;
    t0 = std::clock();
    // Rows reach the model one by one and the list asks for a batch every thousand.
    for (int i = 0; i < rows; ++i)
    {
        grid.AddRow(std::move(all[i]));
        if (i % 1000 == 999)
            grid.Refresh();
    }
    grid.Refresh();
    const double fill = Ms(t0);

    t0 = std::clock();
    grid.ArrangeBy(MailGridModel::kColSubject);
    grid.Refresh();
    const double sort = Ms(t0);

    t0 = std::clock();
    grid.ShowInGroups(true);
    grid.ArrangeBy(MailGridModel::kColFrom);
    grid.Refresh();
    const double group = Ms(t0);
    const size_t entries = grid.EntryCount();

    t0 = std::clock();
    grid.SetFilter(MailGridModel::kColSubject, "ab");
    grid.Refresh();
    const double filter = Ms(t0);

    std::printf("grid_rows: %d\n", rows);
    std::printf("grid_fill_ms: %.1f\n", fill);
    std::printf("grid_sort_ms: %.1f\n", sort);
    std::printf("grid_plain_sort_ms: %.1f\n", plainSort);
    std::printf("grid_sort_vs_plain_sort: %.2f\n", sort / plainSort);
    std::printf("grid_group_ms: %.1f\n", group);
    std::printf("grid_group_entries: %zu\n", entries);
    std::printf("grid_filter_ms: %.1f\n", filter);
    std::printf("grid_filter_shown: %zu\n", grid.EntryCount());
    return 0;
}
