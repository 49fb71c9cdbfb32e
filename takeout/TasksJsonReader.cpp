// The task lists of a Tasks.json built from the parser's events.
#include "takeout/TasksJsonReader.h"

#include "platform/TextConv.h"

#include <iterator>
#include <string_view>

namespace velquin
{
namespace
{

// What the log keeps of a text that stops being JSON: the bytes a few quoted values take.
constexpr size_t kTextShown = 40;

// Pairs a member's JSON name with a pointer to the GoogleTaskRecord field it fills, so that
// TaskMember can write any of the text members through one table row instead of one branch per
// name.
struct TextMember
{
    const char* name;
    std::string GoogleTaskRecord::*field;
};
// The members of a task read as text; their index is their repair slot.
constexpr TextMember kTextMembers[] = {
    {"id", &GoogleTaskRecord::strId},
    {"title", &GoogleTaskRecord::strTitle},
    {"due", &GoogleTaskRecord::strDue},
    {"notes", &GoogleTaskRecord::strNotes},
    {"status", &GoogleTaskRecord::strStatus},
    {"kind", &GoogleTaskRecord::strKind},
    {"created", &GoogleTaskRecord::strCreated},
    {"task_type", &GoogleTaskRecord::strTaskType},
    {"updated", &GoogleTaskRecord::strUpdated},
    {"completed", &GoogleTaskRecord::strCompleted},
    {"selfLink", &GoogleTaskRecord::strSelfLink},
};
// Each of these indexes both kTextMembers and a task's repairs and offsets, and EndTask passes
// them to its date check; due and created are checked as days, updated and completed as times.
constexpr size_t kDue = 2;
constexpr size_t kCreated = 6;
constexpr size_t kUpdated = 8;
constexpr size_t kCompleted = 9;
// The slots above are indexes into the table: a member moved there must move here too.
static_assert(std::string_view(kTextMembers[kDue].name) == "due" &&
              std::string_view(kTextMembers[kCreated].name) == "created" &&
              std::string_view(kTextMembers[kUpdated].name) == "updated" &&
              std::string_view(kTextMembers[kCompleted].name) == "completed");

// A linear search over the eleven names; a name not in the table gives the table's size, which
// Place takes as not a text member before it tries "scheduled_time". For example "title" gives 1
// and "scheduled_time" gives 11.
size_t TextMemberIndex(const std::string& name)
{
    for (size_t i = 0; i < std::size(kTextMembers); ++i)
        if (name == kTextMembers[i].name)
            return i;
    return std::size(kTextMembers);
}

// The bytes JSON may put between the end of one token and the start of the next value, so
// ValueStart can step past a colon or comma and any white space and land on the value's first
// byte.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':';
}

// Counts again into slot, or sets it with the first.
void Aggregate(std::optional<ItemRepair>& slot, ItemRepair repair)
{
    // Used for the repairs an entry of "scheduled_time" can bring many times over, so a task keeps
    // one record per slot with a count rather than one per entry.
    if (slot)
        CountRepairAgain(*slot, repair);
    else
        slot = std::move(repair);
}

// The lone surrogates found in one value, named with where they were, into the record of its task or
// list.
void AddSurrogates(ItemRepair& into, const ItemRepair& found, const std::string& where)
{
    // Only the first lone surrogate of a task or list sets the detail and the place it names; each
    // later one only raises the count through CountRepairAgain.
    if (found.nCount == 0)
        return;
    if (into.nCount > 0)
    {
        CountRepairAgain(into, found);
        return;
    }
    into = found;
    into.strDetail = "half a UTF-16 surrogate pair (" + found.strDetail + ") " + where + ", read as U+FFFD";
}

} // namespace

// One event's value with what the input repaired while reading it; text points into the parser's
// string and is moved from only when the value is kept.
struct TasksJsonReader::Found
{
    Kind kind;
    std::string* text; // Text
    bool flag;         // Boolean
    uint64_t at;       // where the value begins
    RepairingJsonInput::Pending pending;
    // A number past a double's range reaches the parser as null: it was a value all the same.
    bool IsNone() const { return kind == Kind::Null && pending.nNumberAt == kNoRepairOffset; }
};

// Moves the result out, so a second call gets a moved-from file.
GoogleTasksFile TasksJsonReader::Take()
{
    return std::move(m_file);
}

bool TasksJsonReader::null()
{
    return Value(Kind::Null);
}

bool TasksJsonReader::boolean(bool value)
{
    return Value(Kind::Boolean, nullptr, value);
}

bool TasksJsonReader::string(std::string& value)
{
    return Value(Kind::Text, &value);
}

// Any repair pending now lies in the member's name; taking it here keeps it from being counted
// with the value that follows. Reading the input position lets ValueStart scan from the end of the
// key.
bool TasksJsonReader::key(std::string& name)
{
    // A repair in a member's name belongs to no value read.
    m_input.TakePending();
    m_strKey = std::move(name);
    m_nLastEnd = m_input.Read();
    return true;
}

// The scan stops at what the input has read so far, so it never looks past the bytes the parser
// has been given.
uint64_t TasksJsonReader::ValueStart()
{
    size_t at = m_nLastEnd;
    while (at < m_input.Read() && IsSeparator(m_text[at]))
        ++at;
    return at;
}

std::string TasksJsonReader::ListName() const
{
    // A title seen counts even when it is empty or was the wrong type; before the first list, or
    // outside one, the count of lists met stands in for a number.
    if (m_list && m_list->bTitleSeen)
        return "task list \"" + m_list->list.strTitle + "\"";
    return "task list " + std::to_string(m_list ? m_list->nNumber : m_nLists);
}

std::string TasksJsonReader::Is(const Found& value) const
{
    switch (value.kind)
    {
    case Kind::Null:
        // A null that carries a pending number was a number too large for a double, so it is named
        // by the number's text as the input kept it.
        return value.IsNone() ? "is null" : "is the number " + value.pending.strNumber;
    case Kind::Boolean:
        return value.flag ? "is true" : "is false";
    case Kind::Number:
    {
        // The event brings no text for a number, so its bytes are read back from the file,
        // starting at the value's offset and running while they are number bytes.
        size_t end = value.at;
        while (end < m_input.Read() && IsJsonNumberByte(m_text[end]))
            ++end;
        return "is the number " + ShownJsonText(std::string_view(m_text).substr(value.at, end - value.at));
    }
    case Kind::Text:
        return "is text";
    case Kind::Object:
        return "is an object";
    case Kind::Array:
        return "is an array";
    }
    return std::string();
}

bool TasksJsonReader::Value(Kind kind, std::string* text, bool flag)
{
    const bool container = kind == Kind::Object || kind == Kind::Array;
    // The pending repairs are taken before the skip check, so the repairs of a passed-over value
    // are dropped with it rather than being laid on the next value that is read.
    Found value{kind, text, flag, 0, m_input.TakePending()};
    if (m_nSkip > 0)
    {
        // Only containers deepen the skip; End lowers it once for each container that closes. For
        // example, an object under an unknown task member sets the skip to 1, an object inside it
        // raises it to 2, and the two closings bring it back to 0.
        m_nSkip += container ? 1 : 0;
        m_nLastEnd = m_input.Read();
        return true;
    }
    value.at = ValueStart();
    m_nLastEnd = m_input.Read();
    const size_t depth = m_frames.size();
    if (m_frames.empty())
    {
        // Returning false stops the parse, so a file whose top value is an array or a scalar gets
        // only this error.
        if (kind != Kind::Object)
        {
            m_file.strError = "the file holds no task lists (its top value is no object)";
            return false;
        }
        m_bBegun = true;
        m_frames.push_back(Frame::Document);
    }
    else
        Place(value);
    // A container this value did not open is passed over whole.
    if (container && m_frames.size() == depth)
        m_nSkip = 1;
    return true;
}

void TasksJsonReader::Place(const Found& value)
{
    // Object frames choose by m_strKey; the Lists, Tasks and Schedule frames take every value
    // alike, whether they were opened as an array or as an object.
    switch (m_frames.back())
    {
    case Frame::Document:
        if (m_strKey == "items")
            Items(value, Frame::Lists, &TasksJsonReader::ListValue);
        break;
    case Frame::Lists:
        ListValue(value);
        break;
    case Frame::List:
        if (m_strKey == "title")
            ListTitle(value);
        else if (m_strKey == "items")
            Items(value, Frame::Tasks, &TasksJsonReader::TaskValue);
        break;
    case Frame::Tasks:
        TaskValue(value);
        break;
    case Frame::Task:
        if (const size_t member = TextMemberIndex(m_strKey); member < std::size(kTextMembers))
            TaskMember(member, value);
        else if (m_strKey == "scheduled_time")
            ScheduleValue(value);
        break;
    case Frame::Schedule:
        EntryValue(value);
        break;
    case Frame::Entry:
        if (m_strKey == "current" || m_strKey == "start")
            EntryMember(m_strKey == "current", value);
        break;
    }
}

void TasksJsonReader::Items(const Found& value, Frame inner, void (TasksJsonReader::*one)(const Found&))
{
    // "items" holds its values as an array's elements or an object's members; any other value stands
    // for one, null for none.
    if (value.kind == Kind::Object || value.kind == Kind::Array)
        m_frames.push_back(inner);
    else if (!value.IsNone())
        (this->*one)(value);
}

void TasksJsonReader::ListValue(const Found& value)
{
    // Counted before the type check, so a list's number is its place among the items even when
    // items before it were not read.
    ++m_nLists;
    if (value.kind == Kind::Object)
    {
        m_list.emplace();
        m_list->nNumber = m_nLists;
        m_frames.push_back(Frame::List);
        return;
    }
    AddRepair(m_file.arrNotRead,
              {RepairCode::NotAnObject,
               "task list " + std::to_string(m_nLists) + " " + Is(value) + ", not an object: not read",
               value.at});
}

void TasksJsonReader::ListTitle(const Found& value)
{
    ListBeingRead& list = *m_list;
    // A later "title" clears the text and repair of an earlier one; the surrogates of both stay
    // counted.
    list.bTitleSeen = true;
    list.titleRepair.reset();
    list.list.strTitle.clear();
    AddSurrogates(list.surrogates, value.pending.surrogates, "in the list's title");
    if (value.kind == Kind::Text)
        list.list.strTitle = std::move(*value.text);
    else if (!value.IsNone())
        list.titleRepair = ItemRepair{
            RepairCode::WrongType,
            "the list's \"title\" " + Is(value) + ", not text: read as a list without title", value.at};
}

void TasksJsonReader::TaskValue(const Found& value)
{
    // As with the lists, a task's number counts the elements that are no object as well.
    const size_t number = ++m_list->nTasks;
    if (value.kind == Kind::Object)
    {
        m_task.emplace();
        m_task->nNumber = number;
        m_task->record.nOffset = value.at;
        m_frames.push_back(Frame::Task);
        return;
    }
    AddRepair(m_list->list.arrNotRead,
              {RepairCode::NotAnObject,
               "task " + std::to_string(number) + " " + Is(value) + ", not an object: not read", value.at});
}

void TasksJsonReader::TaskMember(size_t member, const Found& value)
{
    const std::string name = kTextMembers[member].name;
    std::string& field = m_task->record.*kTextMembers[member].field;
    std::optional<ItemRepair>& repair = m_task->repairs[member];
    // A member written twice keeps its last value, as JSON readers take it.
    repair.reset();
    field.clear();
    // The offset is kept so EndTask can point a NotADate repair at this value.
    m_task->offsets[member] = value.at;
    AddSurrogates(m_task->surrogates, value.pending.surrogates, "in \"" + name + "\"");
    if (value.kind == Kind::Text)
        field = std::move(*value.text);
    else if (!value.IsNone())
        repair = ItemRepair{RepairCode::WrongType, "\"" + name + "\" " + Is(value) + ", not text: left empty",
                            value.at};
}

void TasksJsonReader::ScheduleValue(const Found& value)
{
    std::optional<ItemRepair>& repair = m_task->repairs[kScheduleSlot];
    // Only an array opens the schedule; a repeated member clears the earlier repair, but the
    // schedule taken from an earlier array stays.
    repair.reset();
    if (value.kind == Kind::Array)
        m_frames.push_back(Frame::Schedule);
    else if (!value.IsNone())
        repair =
            ItemRepair{RepairCode::WrongType,
                       "\"scheduled_time\" " + Is(value) + ", not an array of times: left out", value.at};
}

void TasksJsonReader::EntryValue(const Found& value)
{
    if (value.kind == Kind::Object)
    {
        // The per-entry state is reset at each entry object so a "current" or "start" of an
        // earlier entry cannot carry over.
        m_task->bEntryCurrent = false;
        m_task->strEntryStart.clear();
        m_frames.push_back(Frame::Entry);
        return;
    }
    Aggregate(m_task->repairs[kEntrySlot],
              {RepairCode::WrongType,
               "an entry of \"scheduled_time\" " + Is(value) + ", not an object: passed over", value.at});
}

void TasksJsonReader::EntryMember(bool current, const Found& value)
{
    TaskBeingRead& task = *m_task;
    if (current)
    {
        // Anything but the boolean true, null included, leaves the entry not current.
        task.bEntryCurrent = value.kind == Kind::Boolean && value.flag;
        if (value.kind != Kind::Boolean && !value.IsNone())
            Aggregate(task.repairs[kCurrentSlot], {RepairCode::WrongType,
                                                   "\"current\" of an entry of \"scheduled_time\" " +
                                                       Is(value) + ", not true or false: taken as false",
                                                   value.at});
        return;
    }
    // A repeated "start" replaces the earlier one, and its offset moves with it.
    task.strEntryStart.clear();
    task.nEntryStartAt = value.at;
    AddSurrogates(task.surrogates, value.pending.surrogates, "in \"start\" of \"scheduled_time\"");
    if (value.kind == Kind::Text)
        task.strEntryStart = std::move(*value.text);
    else if (!value.IsNone())
        Aggregate(task.repairs[kStartSlot],
                  {RepairCode::WrongType,
                   "\"start\" of an entry of \"scheduled_time\" " + Is(value) + ", not text: left out",
                   value.at});
}

bool TasksJsonReader::End()
{
    // End tokens carry no value, so any pending repair is dropped and the next value's start is
    // scanned from here.
    m_input.TakePending();
    m_nLastEnd = m_input.Read();
    if (m_nSkip > 0)
    {
        --m_nSkip;
        return true;
    }
    // Document, Lists, Tasks and Schedule frames close with no work; only entries, tasks and lists
    // hand their result on.
    const Frame frame = m_frames.back();
    m_frames.pop_back();
    if (frame == Frame::Entry)
        EndEntry();
    else if (frame == Frame::Task)
        EndTask();
    else if (frame == Frame::List)
        EndList();
    return true;
}

void TasksJsonReader::EndEntry()
{
    // The first entry marked current gives the start, even an empty one.
    TaskBeingRead& task = *m_task;
    // The first current entry wins even when its start is empty; later current entries are passed
    // over.
    if (!task.bEntryCurrent || task.bScheduleTaken)
        return;
    task.bScheduleTaken = true;
    task.record.strScheduledStart = std::move(task.strEntryStart);
    task.offsets[kScheduledDateSlot] = task.nEntryStartAt;
}

void TasksJsonReader::EndTask()
{
    // The text members take slots 0 to 10, so the schedule slots from 11 cannot overlap them.
    static_assert(std::size(kTextMembers) == kScheduleSlot, "the text members' slots come first");
    TaskBeingRead& task = *m_task;
    GoogleTaskRecord& record = task.record;
    // A date that reads as none is named as it is used: the due and created dates as days, the others as
    // times.
    const auto date = [&](size_t slot, const std::string& text, const char* name, bool asDay)
    {
        // Empty text is no fault; a member of the wrong type was left empty, so it keeps its
        // WrongType repair instead of also getting NotADate.
        if (!text.empty() && !ParseGoogleTime(text, asDay).bSet)
            task.repairs[slot] = ItemRepair{RepairCode::NotADate,
                                            std::string("\"") + name + "\" is \"" + ShownJsonText(text) +
                                                "\", which is no date: not used",
                                            task.offsets[slot]};
    };
    date(kDue, record.strDue, "due", true);
    date(kCreated, record.strCreated, "created", true);
    date(kUpdated, record.strUpdated, "updated", false);
    date(kCompleted, record.strCompleted, "completed", false);
    // The quotes in this name make the line read "start" of "scheduled_time".
    date(kScheduledDateSlot, record.strScheduledStart, "start\" of \"scheduled_time", false);
    // Repairs go into the record in slot order, and the surrogate count comes last.
    for (std::optional<ItemRepair>& repair : task.repairs)
        if (repair)
            record.arrRepairs.push_back(std::move(*repair));
    if (task.surrogates.nCount > 0)
        record.arrRepairs.push_back(std::move(task.surrogates));
    m_list->list.arrTasks.push_back(std::move(record));
    m_task.reset();
}

void TasksJsonReader::EndList()
{
    ListBeingRead& being = *m_list;
    if (being.titleRepair)
        being.list.arrRepairs.push_back(std::move(*being.titleRepair));
    if (being.surrogates.nCount > 0)
        being.list.arrRepairs.push_back(std::move(being.surrogates));
    // The key is the title text, so every list without a title and every list with the same title
    // land in one list, at the place of the first of them.
    const auto [at, added] = m_mapListOfTitle.emplace(being.list.strTitle, m_file.arrLists.size());
    if (added)
        m_file.arrLists.push_back(std::move(being.list));
    else
    {
        GoogleTaskList& into = m_file.arrLists[at->second];
        // Tasks and repairs of a later list with a title already seen are appended to the first
        // one's, in file order.
        into.arrTasks.insert(into.arrTasks.end(), std::make_move_iterator(being.list.arrTasks.begin()),
                             std::make_move_iterator(being.list.arrTasks.end()));
        for (ItemRepair& repair : being.list.arrNotRead)
            AddRepair(into.arrNotRead, std::move(repair));
        for (ItemRepair& repair : being.list.arrRepairs)
            AddRepair(into.arrRepairs, std::move(repair));
    }
    m_list.reset();
}

void TasksJsonReader::ParseError(size_t position, const char* what)
{
    // "[json.exception.parse_error.101] parse error at line 1, column 9: ..." without the library's code.
    std::string why = what;
    if (const size_t code = why.find("] "); code != std::string::npos && why.starts_with("[json."))
        why.erase(0, code + 2);
    // The parser quotes the text it last read, which may end inside a UTF-8 sequence.
    why = ReplaceInvalidUtf8(Utf8PrefixBytes(why, 4 * kTextShown));
    // The parser's position counts the bytes it has read, so the faulty byte is the one before it;
    // a position of zero stays zero.
    const uint64_t at = position > 0 ? position - 1 : 0;
    // A fault before the top object began means the text was never JSON at all, so it is the
    // file's error and not a repair.
    if (!m_bBegun)
    {
        m_file.strError = "the file is no JSON (" + why + ")";
        return;
    }
    std::string from;
    if (m_task)
        from = ", from task " + std::to_string(m_task->nNumber) + " of " + ListName() + " on";
    else if (m_list)
        from = ", from within " + ListName() + " on";
    m_file.arrNotRead.push_back(
        {RepairCode::NotJson,
         "the text is no JSON here (" + why + "): the rest of the file is not read" + from, at});
    // What was read of the list before stays; the task the fault cuts is not read.
    m_task.reset();
    // Closing the list adds it to the file with the tasks read before the fault, merged by title
    // like any other list.
    if (m_list)
        EndList();
}

} // namespace velquin
