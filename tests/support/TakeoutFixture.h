// A small Google Takeout export as Google lays it out, for the tests that scan, load and save one: two
// mbox files (the first message without labels; nested, UTF-8 and Gmail's hidden labels; "A/N" and
// "B/N"), a vCard 3.0 contacts export and a contacts CSV with quoted notes of several lines, and a
// Tasks.json of two lists (a task due on a day, one with only a scheduled time, one malformed task).
#pragma once

#include "support/MailFixtures.h"

#include <filesystem>
#include <string>

namespace velquin::test
{

// Without the malformed task when badTask is false: a save of it is then complete.
inline void MakeTakeoutFolder(const std::filesystem::path& root, bool badTask = true)
{
    const std::string date = "Mon, 04 Mar 2024 10:00:00 +0000";
    WriteFixtureFile(
        root / "Mail" / "All mail Including Spam and Trash.mbox",
        FixtureMessage("first@example.org", "No labels", date, "Archived before labels") +
            FixtureMessage("anna@example.org", "Inbox mail", date, "Hello", "", "Inbox,Important,Opened") +
            FixtureMessage("bob@example.org", "Work mail", date, "Plans", "notes.txt", "Work/2023,Inbox") +
            FixtureMessage("me@example.org", "Sent mail", date, "Reply", "", "Sent") +
            FixtureMessage("cat@example.org", "Labelled \xC3\xA9t\xC3\xA9", date, "Summer", "",
                           "\xC3\x89t\xC3\xA9,Category Updates") +
            FixtureMessage("dan@example.org", "Nested A", date, "a", "", "A/N") +
            FixtureMessage("eve@example.org", "Nested B", date, "b", "", "B/N"));
    WriteFixtureFile(root / "Mail" / "Archive.mbox",
                     FixtureMessage("old@example.org", "Old inbox mail", date, "Old", "", "Inbox") +
                         FixtureMessage("old@example.org", "Old unread", date, "Older", "", "Unread"));
    WriteFixtureFile(
        root / "Contacts" / "My Contacts" / "My Contacts.vcf",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg\r\nN:Berg;Anna;;;\r\n"
        "EMAIL;TYPE=INTERNET;TYPE=HOME:anna@example.org\r\nTEL;TYPE=CELL:+49 170 1234567\r\n"
        "ADR;TYPE=HOME:;;Hauptstr. 1;Berlin;;10115;Germany\r\nBDAY:1990-05-17\r\n"
        "item1.X-ABDATE:2015-06-01\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n"
        "NOTE:Met at the fair.\\nCall in May.\r\nTITLE:Engineer\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xC3\xBCrgen M\xC3\xBCller\r\nN:M\xC3\xBCller;J\xC3\xBCrgen;;;\r\n"
        "EMAIL;TYPE=INTERNET:juergen@example.org\r\nBDAY:--05-17\r\nEND:VCARD\r\n");
    WriteFixtureFile(
        root / "Contacts" / "contacts.csv",
        "Name,Given Name,Family Name,Notes,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,"
        "Phone 1 - Value\r\n"
        "Carl Dahl,Carl,Dahl,\"Line one\r\nLine \"\"two\"\"\",* Work,carl@example.org,Mobile,+1 555 0100\r\n"
        "Dora Eik,Dora,Eik,,Home,dora@example.org,,\r\n");
    WriteFixtureFile(root / "Tasks" / "Tasks.json", R"({
  "kind": "tasks#taskLists",
  "items": [
    {"kind": "tasks#taskList", "id": "L1", "title": "My Tasks", "items": [
      {"kind": "tasks#task", "id": "t1", "title": "Pay rent", "status": "needsAction",
       "due": "2024-05-01T00:00:00.000Z", "updated": "2024-04-20T08:00:00.000Z",
       "created": "2024-04-01T08:00:00.000Z", "notes": "Before noon"},
      {"kind": "tasks#task", "id": "t2", "title": "Dentist", "status": "completed",
       "updated": "2024-04-21T08:00:00.000Z", "completed": "2024-05-03T10:00:00.000Z",
       "scheduled_time": [{"start": "2024-04-30T09:00:00.000Z", "current": false},
                          {"start": "2024-05-02T14:30:00.000Z", "end": "2024-05-02T15:00:00.000Z", "current": true}]},
      {"kind": "tasks#task", "id": "t3", "title": )" + std::string(badTask ? "7" : "\"Call mum\"") +
                                                        R"(, "status": "needsAction"}
    ]},
    {"kind": "tasks#taskList", "id": "L2", "title": "Shopping", "items": [
      {"kind": "tasks#task", "id": "t4", "title": "Milk", "status": "needsAction",
       "updated": "2024-04-22T08:00:00.000Z"}
    ]}
  ]
})");
}

} // namespace velquin::test
