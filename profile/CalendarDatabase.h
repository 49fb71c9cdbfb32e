// Reads a profile's calendar database ("calendar-data/local.sqlite") into a CalendarData value: its
// events and to-dos with their alarms, attendees, attachments, recurrence rules and properties.
//
// The user's file is never opened: the database and its write-ahead log or rollback journal are copied
// into the run's private folder and the copy is read, so that neither a lock held by a running mail
// client nor SQLite's own recovery can change anything in the profile, and rows still in the log are
// seen.
#pragma once

#include "calendar/CalendarRecords.h"
#include "profile/ProfileRecords.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velquin
{

struct CalendarReadOptions
{
    // The older column layout of Spicebird's database for attendees, attachments and recurrence rules,
    // read by position.
    bool bOlderLayout = false;
};

// Never throws. A missing file, a file that is no calendar database, a damaged one or one that cannot be
// copied gives strError naming the path and the cause, with the rows read before the failure. A
// database without some child table (older schemas lack cal_attachments) reads without it.
CalendarData ReadCalendarDatabase(const std::filesystem::path& path, const CalendarReadOptions& options = {});

} // namespace velquin
