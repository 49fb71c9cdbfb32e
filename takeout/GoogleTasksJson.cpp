// The Tasks.json reader of a Google Takeout export and the to-do record of a task.
#include "takeout/GoogleTasksJson.h"

#include "engine/WholeFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <unordered_map>

namespace velquin
{
namespace
{

using Json = nlohmann::json;

// A member as text: strings as they stand; a missing or null member empty. Another type is an error of
// the task, thrown to the caller, which skips that task.
std::string Text(const Json& object, const char* name, bool required = false)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
    {
        if (required)
            throw std::runtime_error(std::string("no \"") + name + "\"");
        return {};
    }
    if (!it->is_string())
        throw std::runtime_error(std::string("\"") + name + "\" is no text");
    return it->get<std::string>();
}

// The start of the entry of "scheduled_time" marked current; empty when there is none.
std::string ScheduledStart(const Json& task)
{
    const auto it = task.find("scheduled_time");
    if (it == task.end() || !it->is_array())
        return {};
    for (const Json& entry : *it)
        if (entry.is_object() && entry.value("current", false) == true)
            return Text(entry, "start");
    return {};
}

GoogleTaskRecord ReadTask(const Json& task)
{
    if (!task.is_object())
        throw std::runtime_error("the task is no object");
    GoogleTaskRecord r;
    r.strId = Text(task, "id");
    r.strTitle = Text(task, "title");
    r.strDue = Text(task, "due");
    r.strNotes = Text(task, "notes");
    r.strStatus = Text(task, "status");
    r.strKind = Text(task, "kind");
    r.strCreated = Text(task, "created");
    r.strTaskType = Text(task, "task_type");
    r.strScheduledStart = ScheduledStart(task);
    r.strUpdated = Text(task, "updated");
    r.strCompleted = Text(task, "completed");
    r.strSelfLink = Text(task, "selfLink");
    return r;
}

// The elements of a member that holds several values: an array's elements, an object's values, a single
// value once, nothing for null or a missing member.
std::vector<const Json*> Elements(const Json& object, const char* name)
{
    std::vector<const Json*> out;
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return out;
    if (it->is_array() || it->is_object())
        for (const Json& element : *it)
            out.push_back(&element);
    else
        out.push_back(&*it);
    return out;
}

// The list of the title, made at its first use; titles index the lists, so a file of many lists is read
// in one pass.
GoogleTaskList& ListOfTitle(GoogleTasksFile& file, std::unordered_map<std::string, size_t>& index,
                            const std::string& title)
{
    const auto [at, added] = index.emplace(title, file.arrLists.size());
    if (added)
        file.arrLists.push_back({title, {}});
    return file.arrLists[at->second];
}

bool ReadNumber(std::string_view text, size_t at, size_t count, int& out)
{
    if (at + count > text.size())
        return false;
    const char* begin = text.data() + at;
    const auto [end, ec] = std::from_chars(begin, begin + count, out);
    return ec == std::errc() && end == begin + count;
}

} // namespace

GoogleTasksFile ParseGoogleTasksJson(std::string_view text)
{
    GoogleTasksFile file;
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded())
    {
        file.strError = "the file is no JSON";
        return file;
    }
    if (!doc.is_object())
    {
        file.strError = "the file holds no task lists";
        return file;
    }
    const std::vector<const Json*> lists = Elements(doc, "items");
    std::unordered_map<std::string, size_t> index;
    for (size_t l = 0; l < lists.size(); ++l)
    {
        const Json& list = *lists[l];
        std::string title;
        try
        {
            if (!list.is_object())
                throw std::runtime_error("the list is no object");
            title = Text(list, "title");
        }
        catch (const std::exception& e)
        {
            file.arrSkipped.push_back("task list " + std::to_string(l + 1) + ": " + e.what());
            continue;
        }
        GoogleTaskList& into = ListOfTitle(file, index, title);
        const std::vector<const Json*> tasks = Elements(list, "items");
        for (size_t t = 0; t < tasks.size(); ++t)
        {
            try
            {
                into.arrTasks.push_back(ReadTask(*tasks[t]));
            }
            catch (const std::exception& e)
            {
                file.arrSkipped.push_back("task list \"" + title + "\", task " + std::to_string(t + 1) +
                                          ": " + e.what());
            }
        }
    }
    return file;
}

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
    return ParseGoogleTasksJson(text);
}

CalendarTime ParseGoogleTime(std::string_view text, bool asDay)
{
    CalendarTime out;
    std::tm tm{};
    int year = 0, month = 0, day = 0;
    if (!ReadNumber(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        !ReadNumber(text, 5, 2, month) || !ReadNumber(text, 8, 2, day) || month < 1 || month > 12 ||
        day < 1 || day > 31)
        return out;
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    int64_t offsetSeconds = 0;
    if (!asDay && text.size() >= 19 && (text[10] == 'T' || text[10] == 't' || text[10] == ' '))
    {
        if (!ReadNumber(text, 11, 2, tm.tm_hour) || text[13] != ':' || !ReadNumber(text, 14, 2, tm.tm_min) ||
            text[16] != ':' || !ReadNumber(text, 17, 2, tm.tm_sec))
            return out;
        size_t at = 19;
        if (at < text.size() && text[at] == '.')
            while (++at < text.size() && text[at] >= '0' && text[at] <= '9')
                ;
        int hours = 0, minutes = 0;
        if (at < text.size() && (text[at] == '+' || text[at] == '-') && ReadNumber(text, at + 1, 2, hours) &&
            ReadNumber(text, at + 4, 2, minutes))
            offsetSeconds = (text[at] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    out.bSet = true;
    out.bDate = asDay;
    out.strZone = "UTC";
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
    todo.Due = ParseGoogleTime(task.strDue, true);
    if (!todo.Due.bSet)
        todo.Due = ParseGoogleTime(task.strScheduledStart, false);
    todo.Start = ParseGoogleTime(task.strCreated, true);
    todo.CreatedTime = ParseGoogleTime(task.strCreated, false);
    todo.LastModifiedTime = ParseGoogleTime(task.strUpdated, false);
    todo.CompletedTime = ParseGoogleTime(task.strCompleted, false);
    return todo;
}

} // namespace velquin
