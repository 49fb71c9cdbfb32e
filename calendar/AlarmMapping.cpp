// One alarm's properties into the alarm record, the same for files and calendar databases.
#include "calendar/AlarmMapping.h"

#include "calendar/CalendarValues.h"
#include "calendar/ICalZoneResolver.h"
#include "platform/AsciiText.h"

#include <algorithm>

namespace velquin
{
namespace
{

std::string Trimmed(const std::string& text)
{
    return TrimAscii(text, " \t\r\n");
}

// A trigger at a fixed time rather than a duration. The default type of TRIGGER is DURATION, but a
// date-time written without VALUE=DATE-TIME occurs (libical's own samples have one) and read as a
// duration it would give its time of day as minutes.
bool IsFixedTimeTrigger(const ICalProperty& trigger)
{
    return EqualsAsciiNoCase(trigger.Param("VALUE"), "DATE-TIME") ||
           UpperAscii(trigger.strValue).find('P') == std::string::npos;
}

// The minutes from the start to a trigger at a fixed time, as the user's wall clock shows both; false
// without a start or when the time does not read.
bool FixedTimeMinutes(const ICalProperty& trigger, const AlarmMapping& mapping, int32_t& minutes)
{
    if (!mapping.pStart || !mapping.pStart->bSet)
        return false;
    CalendarTime at;
    std::string problem;
    if (!mapping.pZones->TimeOf(trigger, trigger.strValue, at, problem) || !problem.empty())
        return false;
    const int64_t seconds = CalendarWallTime(at).ToTimeT() - CalendarWallTime(*mapping.pStart).ToTimeT();
    minutes = int32_t(std::clamp<int64_t>(seconds / 60, INT32_MIN, INT32_MAX));
    return true;
}

} // namespace

void MapAlarm(const std::vector<ICalProperty>& properties, const AlarmMapping& mapping,
              CalendarAlarmRecord& record)
{
    const ICalProperty* action = nullptr;
    const ICalProperty* description = nullptr;
    const ICalProperty* trigger = nullptr;
    auto choose = [&](const ICalProperty*& chosen, const ICalProperty& property)
    {
        if (!chosen || mapping.bLastCounts)
            chosen = &property;
    };
    for (const ICalProperty& p : properties)
    {
        if (p.strName == "ACTION")
            choose(action, p);
        else if (p.strName == "DESCRIPTION")
            choose(description, p);
        else if (p.strName == "TRIGGER" && (mapping.pZones || !IsFixedTimeTrigger(p)))
            choose(trigger, p);
    }
    if (action)
        record.Action = UpperAscii(Trimmed(action->strValue));
    if (description)
        record.Description = description->Text();
    if (!trigger)
        return;
    record.Trigger = Trimmed(trigger->strValue);
    record.bRelatedToEnd = EqualsAsciiNoCase(trigger->Param("RELATED"), "END");
    if (!IsFixedTimeTrigger(*trigger))
    {
        record.TriggerMinutes = ParseIso8601(UpperAscii(record.Trigger));
        record.bTriggerFound = true;
    }
    else if (int32_t minutes = 0; FixedTimeMinutes(*trigger, mapping, minutes))
    {
        record.TriggerMinutes = minutes;
        record.bTriggerFound = true;
    }
}

} // namespace velquin
