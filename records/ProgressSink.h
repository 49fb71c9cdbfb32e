// Where a reader or saver tells how far it is through a known number of items. A report is passed on at
// most once per whole percent (every item of a run of 100 or fewer), because each report waits on the
// window: a calendar of 100,000 events reports 100 times, not 100,000.
#pragma once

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
    explicit ProgressSink(Report report) : m_report(std::move(report)) {}

    // A new run of total items.
    void Begin(size_t total)
    {
        m_nTotal = total;
        m_nDone = 0;
    }
    // One more item of the run is done; reported when it completes another whole percent of the run.
    void Step(const std::string& item);

    // The reports passed on since the sink was made.
    size_t Reports() const { return m_nReports; }

private:
    Report m_report;
    size_t m_nTotal = 0;
    size_t m_nDone = 0;
    size_t m_nReports = 0;
};

} // namespace velquin
