// Where a reader or saver tells how far it is through a run of items. Reports go through the one
// progress throttle (the first item at once, then at most one each 100 ms), and the run's last item is
// always reported, so the dialog's item line ends on it.
#pragma once

#include "platform/ProgressThrottle.h"

#include <cstddef>
#include <functional>
#include <string>

namespace velquin
{

class ProgressSink
{
public:
    // What a report does with the item just done (its name, for the dialog's item line).
    using Report = std::function<void(const std::string& item)>;

    ProgressSink() = default; // reports nothing
    // now: where the throttle reads the time (tests pass their own clock).
    explicit ProgressSink(Report report, ProgressThrottle::Now now = &ProgressThrottle::Clock::now)
        : m_report(std::move(report)), m_throttle(now)
    {
    }

    // A new run of total items; its first item is reported.
    void Begin(size_t total)
    {
        m_nTotal = total;
        m_nDone = 0;
        m_throttle.Restart();
    }
    // One more item of the run is done; reported when the throttle lets it through, or when it is the
    // run's last.
    void Step(const std::string& item);

    // The reports passed on since the sink was made.
    size_t Reports() const { return m_nReports; }

private:
    Report m_report;
    ProgressThrottle m_throttle;
    size_t m_nTotal = 0;
    size_t m_nDone = 0;
    size_t m_nReports = 0;
};

} // namespace velquin
