// Times the calendar planner and the contact cards on generated folders: filling each view with the
// whole folder, redrawing one screen (into a bitmap of the screen's size, so the figure is the drawing
// work and not the X server's), and hit-testing a point. Wall-clock milliseconds; the redraw is the
// median of several. Prints one `name: value` line per figure.
//   views_ui_bench ITEMS SEED      (run under an X server: bench/run-views starts one)
#include "frame/PlannerDays.h"
#include "views/CContactCardsCtrl.h"
#include "views/CPlannerCtrl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

using namespace velquin;

namespace
{

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string Word(std::mt19937& rng, int length)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
    std::string word(1, static_cast<char>('A' + rng() % 26));
    for (int i = 1; i < length; ++i)
        word.push_back(kLetters[rng() % (sizeof kLetters - 1)]);
    return word;
}

template <class Draw>
double MedianRedraw(wxWindow* window, Draw draw)
{
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    std::vector<double> times;
    for (int i = 0; i < 15; ++i)
    {
        wxMemoryDC dc(bitmap);
        const auto t0 = Clock::now();
        draw(dc);
        times.push_back(Ms(t0));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 20261213u);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    // Without an application object the toolkit never opens its display connection.
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(wxArgc, wxArgv))
    {
        std::fprintf(stderr, "views_ui_bench: no display\n");
        return 1;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "views bench", wxDefaultPosition, wxSize(1200, 800));

    // A calendar folder: appointments of 15 minutes to 3 hours over five years, a few long ones.
    std::vector<std::unique_ptr<CalendarItem>> items;
    items.reserve(count);
    const double first = OleDate::FromLocal(2020, 1, 1).Days();
    for (int i = 0; i < count; ++i)
    {
        auto item = std::make_unique<CalendarItem>();
        item->strSubject = Word(rng, 6) + " " + Word(rng, 8);
        item->strLocation = "Room " + std::to_string(rng() % 40);
        const double start = first + rng() % 1826 + (7 * 60 + rng() % (12 * 60)) / 1440.0;
        const double length = (i % 500 == 0 ? 3 * 1440 : 15 + rng() % 180) / 1440.0;
        item->dtStart = OleDate(start);
        item->dtEnd = OleDate(start + length);
        item->nRecurring = rng() % 8 == 0;
        items.push_back(std::move(item));
    }
    PlannerIndex index;
    auto* planner = new CPlannerCtrl(frame, wxID_ANY, index);
    planner->SetSize(0, 0, 1000, 760);
    auto t0 = Clock::now();
    index.Build(items);
    planner->Model().SetLayout(kLayoutMonth);
    planner->Model().SetDate(DayOf(FirstPlannerDate(items, OleDate::Now())) + 900);
    planner->Rearrange();
    std::printf("planner_fill_ms: %.1f\n", Ms(t0));
    std::printf("planner_redraw_ms: %.2f\n", MedianRedraw(planner, [&](wxDC& dc) { planner->Draw(dc); }));
    planner->Model().SetLayout(kLayoutWorkWeek);
    planner->Rearrange();
    std::printf("planner_redraw_work_week_ms: %.2f\n",
                MedianRedraw(planner, [&](wxDC& dc) { planner->Draw(dc); }));
    planner->Model().SetLayout(kLayoutMonth);
    t0 = Clock::now();
    int hits = 0;
    for (int i = 0; i < 1000; ++i)
    {
        planner->Rearrange();
        hits += PlannerModel::HitTest(planner->Geometry(), 100 + i % 800, 60 + i % 600).kind ==
                PlannerHitKind::Appointment;
    }
    std::printf("planner_arrange_and_hit_ms: %.3f\n", Ms(t0) / 1000);

    // The same folder where one item in a hundred is a real series without end (weekly, or monthly on
    // the second Tuesday): two thousand series, more than a real calendar holds. Each month shown
    // expands every series, so the figures grow with the number of series (about 30 us a series).
    int series = 0;
    for (size_t i = 0; i < items.size(); i += 100)
    {
        auto rule = std::make_shared<CalendarSeries>();
        rule->strRule = series++ % 2 ? "FREQ=WEEKLY" : "FREQ=MONTHLY;BYDAY=2TU";
        std::tm local{};
        items[i]->dtStart.GetLocal(local);
        rule->nStartWall = int64_t{timegm(&local)};
        rule->nDuration = 3600;
        items[i]->nRecurring = 1;
        items[i]->pSeries = rule;
    }
    PlannerIndex seriesIndex;
    auto* seriesPlanner = new CPlannerCtrl(frame, wxID_ANY, seriesIndex);
    seriesPlanner->SetSize(0, 0, 1000, 760);
    t0 = Clock::now();
    seriesIndex.Build(items);
    seriesPlanner->Model().SetLayout(kLayoutMonth);
    seriesPlanner->Model().SetDate(DayOf(FirstPlannerDate(items, OleDate::Now())) + 900);
    seriesPlanner->Rearrange();
    std::printf("planner_series_fill_ms: %.1f\n", Ms(t0));
    t0 = Clock::now();
    for (int i = 0; i < 10; ++i)
    {
        seriesPlanner->Model().Step(1);
        seriesPlanner->Rearrange();
    }
    std::printf("planner_series_next_month_ms: %.1f\n", Ms(t0) / 10);
    std::printf("planner_series_redraw_ms: %.2f\n",
                MedianRedraw(seriesPlanner, [&](wxDC& dc) { seriesPlanner->Draw(dc); }));
    std::printf("planner_series: %d\n", series);

    // A contact folder: names, up to five value lines and a detail text.
    std::vector<ContactsDetailsData> contacts(count);
    for (int i = 0; i < count; ++i)
    {
        ContactsDetailsData& c = contacts[i];
        c.m_bIsGroup = i % 50 == 0;
        c.m_strName = Word(rng, 5) + " " + Word(rng, 9);
        c.m_strDetails = "Personal Address Book";
        std::string* lines[] = {&c.m_strLine1, &c.m_strLine2, &c.m_strLine3, &c.m_strLine4, &c.m_strLine5};
        for (int line = 0; line < 2 + static_cast<int>(rng() % 4); ++line)
            *lines[line] = Word(rng, 6 + rng() % 20) + "@example.org";
    }
    auto* cards = new CContactCardsCtrl(frame, wxID_ANY);
    cards->SetSize(0, 0, 1000, 760);
    t0 = Clock::now();
    std::vector<const ContactsDetailsData*> shown;
    shown.reserve(contacts.size());
    for (const ContactsDetailsData& c : contacts)
        shown.push_back(&c);
    cards->SetContacts(std::move(shown));
    std::printf("cards_fill_ms: %.1f\n", Ms(t0));
    cards->Grid().ScrollTo(cards->Grid().MaxScrollY() / 2);
    std::printf("cards_redraw_ms: %.2f\n", MedianRedraw(cards, [&](wxDC& dc) { cards->Draw(dc); }));
    std::printf("planner_items: %d\ncards_items: %d\nplanner_hits: %d\n", count, count, hits);
    frame->Destroy();
    wxEntryCleanup();
    return 0;
}
