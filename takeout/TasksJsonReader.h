// The reader of a Tasks.json's structure: nlohmann's parser hands it each value in file order (its SAX
// events), and it builds the task lists from them, taking what reads and naming what does not.
#pragma once

#include "takeout/GoogleTasksJson.h"
#include "takeout/RepairingJsonInput.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velquin
{

// Invariants:
//  1. Only the values it reads are held: a task, the list it is in and the current entry of its
//     "scheduled_time"; every other value is passed over as the parser goes (m_nSkip counts the depth of
//     a container passed over), so its memory is that of the tasks, whatever the nesting.
//  2. A value of another type than its member takes never ends the read: the member is left empty and
//     the task names it (WrongType), as a task or list that is no object is named and passed over
//     (NotAnObject). Only text that is no JSON ends the read (NotJson); what came before it stays.
//  3. A repair of the input (RepairingJsonInput) is named with the value it was found in when that value
//     is read, and dropped with a value that is passed over.
//  4. Every offset named is that of the file: the input keeps its length.
class TasksJsonReader
{
public:
    explicit TasksJsonReader(RepairingJsonInput& input, const std::string& text)
        : m_input(input), m_text(text)
    {
    }

    // What was read; the lists of one title are one list, in the order of their first.
    GoogleTasksFile Take();

    // The parser's events (nlohmann::json::sax_parse); false ends the parse.
    bool null();
    bool boolean(bool value);
    bool number_integer(int64_t) { return Value(Kind::Number); }
    bool number_unsigned(uint64_t) { return Value(Kind::Number); }
    bool number_float(double, const std::string&) { return Value(Kind::Number); }
    bool string(std::string& value);
    template <typename Binary>
    bool binary(Binary&) // never sent for JSON text
    {
        return Value(Kind::Number);
    }
    bool start_object(size_t) { return Value(Kind::Object); }
    bool key(std::string& name);
    bool end_object() { return End(); }
    bool start_array(size_t) { return Value(Kind::Array); }
    bool end_array() { return End(); }
    template <typename Exception>
    bool parse_error(size_t position, const std::string&, const Exception& e)
    {
        ParseError(position, e.what());
        return false;
    }

private:
    enum class Kind : uint8_t
    {
        Null,
        Boolean,
        Number,
        Text,
        Object,
        Array,
    };
    // The containers open on the way to the value being read.
    enum class Frame : uint8_t
    {
        Document, // the top object
        Lists,    // its "items": each element (or member value) a list
        List,
        Tasks, // a list's "items": each element a task
        Task,
        Schedule, // a task's "scheduled_time": each element an entry
        Entry,
    };
    // Where in a task a repair is kept: its text members by index, then these; a later value of a member
    // replaces the repair of an earlier one (as it replaces the value).
    enum Slot : size_t
    {
        kScheduleSlot = 11,
        kEntrySlot,
        kCurrentSlot,
        kStartSlot,
        kScheduledDateSlot, // the start taken from "scheduled_time"
        kSlots,
    };

    // (Their constructors are declared so that the optional members below can be made: the initializers of
    // a nested class are not known while the class around it is being read.)
    struct TaskBeingRead
    {
        TaskBeingRead() {}
        GoogleTaskRecord record;
        size_t nNumber = 0; // of the task among its list's "items", from 1
        std::array<std::optional<ItemRepair>, kSlots> repairs;
        std::array<uint64_t, kSlots> offsets{}; // of each member's value
        ItemRepair surrogates{RepairCode::LoneSurrogate, std::string(), kNoRepairOffset, 0};
        bool bScheduleTaken = false;
        // The entry of "scheduled_time" being read.
        bool bEntryCurrent = false;
        std::string strEntryStart;
        uint64_t nEntryStartAt = 0;
    };
    struct ListBeingRead
    {
        ListBeingRead() {}
        GoogleTaskList list;
        size_t nNumber = 0; // of the list among the top "items", from 1
        size_t nTasks = 0;  // elements of its "items" met so far
        bool bTitleSeen = false;
        std::optional<ItemRepair> titleRepair;
        ItemRepair surrogates{RepairCode::LoneSurrogate, std::string(), kNoRepairOffset, 0};
    };

    bool Value(Kind kind, std::string* text = nullptr, bool flag = false);
    bool End();
    void ParseError(size_t position, const char* what);
    // The byte where the value of this event begins: past the separators after the last event.
    uint64_t ValueStart();
    // "task list 3" or "task list "Work"", as far as it is known.
    std::string ListName() const;

    struct Found; // one value as an event brings it
    // The value into what is open around it.
    void Place(const Found& value);
    // The value of an "items" member: the container of inner, or one value for one.
    void Items(const Found& value, Frame inner, void (TasksJsonReader::*one)(const Found&));
    void ListValue(const Found& value);
    void ListTitle(const Found& value);
    void TaskValue(const Found& value);
    void TaskMember(size_t member, const Found& value);
    void ScheduleValue(const Found& value);
    void EntryValue(const Found& value);
    void EntryMember(bool current, const Found& value);
    void EndTask();
    void EndEntry();
    void EndList();
    // "is an object", "is the number 1e400", "is text": what the value is, for a line that says what was
    // expected instead.
    std::string Is(const Found& value) const;

    RepairingJsonInput& m_input;
    const std::string& m_text;
    std::vector<Frame> m_frames;
    std::string m_strKey; // the member whose value comes next, in the innermost object
    size_t m_nSkip = 0;
    size_t m_nLastEnd = 0; // the input read when the last event was handled
    size_t m_nLists = 0;   // elements of the top "items" met so far
    bool m_bBegun = false; // the top object began: what the text holds after a fault is not read
    std::optional<ListBeingRead> m_list;
    std::optional<TaskBeingRead> m_task;
    GoogleTasksFile m_file;
    std::unordered_map<std::string, size_t> m_mapListOfTitle; // m_file's lists by title
};

} // namespace velquin
