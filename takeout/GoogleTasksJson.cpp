// The Tasks.json reader of a Google Takeout export and the to-do record of a task.
#include "takeout/GoogleTasksJson.h"

#include "engine/WholeFile.h"
#include "takeout/RepairingJsonInput.h"
#include "takeout/TasksJsonReader.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <ctime>

namespace velquin
{
namespace
{

// Reads the count bytes starting at at as one whole int. It fails if the span runs past the text,
// if from_chars stops early, or if the value overflows.
bool ReadNumber(std::string_view text, size_t at, size_t count, int& out)
{
    // This check runs before any pointer is formed, so a short text such as "2024-05" fails here
    // and nothing is read past its end.
    if (at + count > text.size())
        return false;
    const char* begin = text.data() + at;
    const auto [end, ec] = std::from_chars(begin, begin + count, out);
    return ec == std::errc() && end == begin + count;
}

} // namespace

// The input repairs text in place while the SAX reader sees the same string. The repairs keep its
// length, so every offset the reader records is an offset in the file. The reader's result is
// taken only after the parse ends.
GoogleTasksFile ParseGoogleTasksJson(std::string text)
{
    RepairingJsonInput input(text);
    TasksJsonReader reader(input, text);
    // The parser keeps its own stack of open containers, so a deep array costs memory, not the stack.
    nlohmann::json::sax_parse(input.begin(), input.end(), &reader);
    return reader.Take();
}

// A read failure fills only strError. EFBIG gives the limit in MiB, where 512 MiB shifted right by
// 20 gives "512"; any other failure gives the system's reason.
GoogleTasksFile ReadGoogleTasksJson(const std::string& path)
{
    std::string text;
    if (const WholeFileRead read = ReadWholeFile(path, text, true, kMaxTasksJsonBytes); !read)
    {
        GoogleTasksFile file;
        file.strError = read.nErrno == EFBIG
                            ? "the file is larger than " + std::to_string(kMaxTasksJsonBytes >> 20) +
                                  " MiB, the most a task file is read up to"
                            : "the file could not be read (" + read.Reason() + ")";
        return file;
    }
    return ParseGoogleTasksJson(std::move(text));
}

CalendarTime ParseGoogleTime(std::string_view text, bool asDay)
{
    CalendarTime out;
    std::tm tm{};
    int year = 0, month = 0, day = 0;
    // The date must open the text as YYYY-MM-DD. The day is only checked to lie from 1 to 31, not
    // against the month.
    if (!ReadNumber(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        !ReadNumber(text, 5, 2, month) || !ReadNumber(text, 8, 2, day) || month < 1 || month > 12 ||
        day < 1 || day > 31)
        return out;
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    int64_t offsetSeconds = 0;
    // The time of day is read only when asDay is false and at least "YYYY-MM-DDThh:mm:ss" is
    // present. Otherwise the result is midnight UTC of the date.
    if (!asDay && text.size() >= 19 && (text[10] == 'T' || text[10] == 't' || text[10] == ' '))
    {
        // A time part that is present but malformed leaves the whole result unset, even though the
        // date itself read correctly.
        if (!ReadNumber(text, 11, 2, tm.tm_hour) || text[13] != ':' || !ReadNumber(text, 14, 2, tm.tm_min) ||
            text[16] != ':' || !ReadNumber(text, 17, 2, tm.tm_sec))
            return out;
        size_t at = 19;
        if (at < text.size() && text[at] == '.')
            while (++at < text.size() && text[at] >= '0' && text[at] <= '9')
                ;
        int hours = 0, minutes = 0;
        // The offset's minutes are read at at + 4, which skips the byte between hours and minutes
        // without checking it. A "Z" or a missing offset leaves the offset at 0.
        if (at < text.size() && (text[at] == '+' || text[at] == '-') && ReadNumber(text, at + 1, 2, hours) &&
            ReadNumber(text, at + 4, 2, minutes))
            offsetSeconds = (text[at] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    out.bSet = true;
    out.bDate = asDay;
    out.strZone = "UTC";
    // timegm reads the fields as UTC, so the offset is subtracted. For example,
    // "2024-05-01T09:30:00+02:00" gives 7200 seconds less, which is 07:30 UTC.
    out.nMicros = (int64_t(::timegm(&tm)) - offsetSeconds) * 1000000;
    return out;
}

CalendarTodoRecord GoogleTaskTodo(const GoogleTaskRecord& task)
{
    CalendarTodoRecord todo;
    todo.ItemId = task.strId;
    todo.Title = task.strTitle;
    todo.Description = task.strNotes;
    // Case matters: Google writes these two exactly so, and any other status is no progress at all.
    todo.Status = task.strStatus == "completed"    ? "COMPLETED"
                  : task.strStatus == "inProgress" ? "IN-PROCESS"
                                                   : "NEEDS-ACTION";
    // If the task has no due day, the due date falls back to its scheduled start, which keeps its
    // time of day.
    todo.Due = ParseGoogleTime(task.strDue, true);
    if (!todo.Due.bSet)
        todo.Due = ParseGoogleTime(task.strScheduledStart, false);
    // strCreated is parsed twice: Start keeps only its day, while CreatedTime keeps the full time.
    todo.Start = ParseGoogleTime(task.strCreated, true);
    todo.CreatedTime = ParseGoogleTime(task.strCreated, false);
    todo.LastModifiedTime = ParseGoogleTime(task.strUpdated, false);
    todo.CompletedTime = ParseGoogleTime(task.strCompleted, false);
    return todo;
}

} // namespace velquin
