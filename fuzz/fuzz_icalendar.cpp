// Fuzzes the iCalendar reader and the event mapping: any text gives components in order, inside the
// text, with upper-case names and UTF-8 values, and events whose texts are UTF-8 and whose kept
// recurrence rules have a frequency and positive counts and intervals.
#include "calendar/ICalendarParser.h"
#include "calendar/ICalendarReader.h"
#include "platform/TextConv.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

namespace
{

void CheckComponent(const ICalComponent& c, size_t size, size_t depth)
{
    if (c.nOffset >= size || depth > 4 || c.arrProperties.size() > 64)
        std::abort();
    for (const ICalProperty& p : c.arrProperties)
    {
        if (p.strName.empty() || p.nOffset >= size || p.nOffset < c.nOffset || !IsValidUtf8(p.strValue))
            std::abort();
        for (char ch : p.strName)
            if (ch >= 'a' && ch <= 'z')
                std::abort();
    }
    for (const ICalComponent& child : c.arrChildren)
        CheckComponent(child, size, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ICalLimits limits;
    limits.nMaxLineBytes = 4096; // small enough that the fuzzer reaches the limits
    limits.nMaxProperties = 64;
    limits.nMaxDepth = 4;
    CICalendarParser parser(text, limits);
    ICalComponent component;
    size_t last = 0;
    bool first = true;
    while (parser.Next(component))
    {
        if (!first && component.nOffset <= last)
            std::abort();
        first = false;
        last = component.nOffset;
        CheckComponent(component, size, 1);
    }
    for (const ICalIssue& issue : parser.Issues())
        if (issue.nOffset > size)
            std::abort();

    const ICalendarContents contents = ReadICalendarText(text, limits);
    for (const ICalEvent& e : contents.arrEvents)
    {
        if (!IsValidUtf8(e.Title) || !IsValidUtf8(e.Description) || !IsValidUtf8(e.Location))
            std::abort();
        if (e.HasRecurrence && (e.Recurrence.Frequency.empty() || e.Recurrence.Count == "0" ||
                                e.Recurrence.Interval == "0" || e.Recurrence.Interval.starts_with("-")))
            std::abort();
    }
    return 0;
}
