// Inputs that made a save lose or bend content without saying so, or cost time or memory out of
// proportion to their size, each generated at the size a test asks for: the sanitized rows use them
// small, the unsanitized ones (tests/unsanitized) big enough that a quadratic way shows.
#pragma once

#include "save/SaveTestFrame.h"

#include <filesystem>
#include <string>

namespace velquin::test::save
{

inline const char* const kSeparatorLine = "From ann@example.org Tue Jan  7 10:11:12 2020\n";

// One mbox message of subject (no Subject line when empty) with body as its text.
inline std::string PlainMail(const std::string& subject, const std::string& body = "Text.\n")
{
    return std::string(kSeparatorLine) + "From: ann@example.org\nTo: bob@example.org\n" +
           (subject.empty() ? "" : "Subject: " + subject + "\n") +
           "Date: Tue, 07 Jan 2020 10:11:12 +0000\nMIME-Version: 1.0\nContent-Type: text/plain\n\n" + body +
           "\n";
}

// One message with a text body and attachments parts "aN.txt" of a few bytes each.
inline std::string MailWithAttachments(int attachments)
{
    std::string mail = std::string(kSeparatorLine) +
                       "From: ann@example.org\nSubject: Many parts\nDate: Tue, 07 Jan 2020 10:11:12 +0000\n"
                       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
                       "Content-Type: text/plain\n\nThe body.\n";
    for (int n = 0; n < attachments; ++n)
        mail += "--b\nContent-Type: text/plain; name=\"a" + std::to_string(n) + ".txt\"\n\nx\n";
    return mail + "--b--\n\n";
}

// A message whose attachment name, given in the RFC 2231 form, holds a NUL: "a", NUL, "b.txt".
inline std::string MailWithNulInAttachmentName()
{
    return std::string(kSeparatorLine) +
           "From: ann@example.org\nSubject: Nul name\nDate: Tue, 07 Jan 2020 10:11:12 +0000\n"
           "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
           "Content-Type: text/plain\n\nThe body.\n--b\nContent-Type: application/octet-stream\n"
           "Content-Disposition: attachment; filename*=UTF-8''a%00b.txt\n\nbytes\n--b--\n\n";
}

// A message whose subject is an encoded word declared UTF-8 that holds a byte no UTF-8 has ("caf\xE9").
inline std::string MailWithBrokenUtf8Subject()
{
    return std::string(kSeparatorLine) + "From: ann@example.org\nSubject: =?UTF-8?B?Y2Fm6Q==?= menu\nDate: "
                                         "Tue, 07 Jan 2020 10:11:12 +0000\n"
                                         "MIME-Version: 1.0\nContent-Type: text/plain\n\nText.\n\n";
}

// One message whose body holds lines lines that look like the start of a message and are none (an
// address but no date, then a header line), each kept in the message with a repair.
inline std::string MailWithFromLikeLines(int lines)
{
    std::string body;
    for (int n = 0; n < lines; ++n)
        body += "From bob@example.org and some words\nNote: line " + std::to_string(n) + "\n";
    return PlainMail("From lines", body);
}

// An iCalendar file of one event and junk lines that are no content lines, lines of them before the
// event's END.
inline std::string CalendarWithJunkLines(int lines)
{
    std::string ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:j\r\nDTSTART:20240305T090000Z\r\n"
        "DTEND:20240305T100000Z\r\nSUMMARY:Junk around\r\n";
    for (int n = 0; n < lines; ++n)
        ics += "junk line without a colon " + std::to_string(n) + "\r\n";
    return ics + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A Tasks.json of one list "Odd" that once read as no JSON at all: a task with a lone surrogate, one due
// 1e308, one whose title is an object, one whose notes are an array depth deep, "Good Task", sameId tasks
// "Same id" that share one id, six more, and nonTasks elements that are no tasks before its end.
inline std::string TasksJsonWithOddValues(int sameId, int nonTasks, int depth = 5000)
{
    std::string json = R"({"items": [{"title": "Odd", "items": [{"title": "Lone \ud800", "id": "a"},)"
                       R"( {"title": "Huge due", "id": "b", "due": 1e308}, {"title": {"o": 1}, "id": "c"},)"
                       R"( {"title": "Deep notes", "id": "d", "notes": )" +
                       std::string(depth, '[') + std::string(depth, ']') +
                       R"(}, {"title": "Good Task", "id": "e", "due": "2024-05-01T00:00:00.000Z"})";
    for (int n = 0; n < sameId; ++n)
        json += R"(, {"title": "Same id", "id": "same"})";
    for (int n = 0; n < 6; ++n)
        json += R"(, {"title": "Tail )" + std::to_string(n) + R"(", "id": "t)" + std::to_string(n) + "\"}";
    for (int n = 0; n < nonTasks; ++n)
        json += ", 7";
    return json + "]}]}";
}

// A Tasks.json of one list "Junk": one task, then elements elements that are no tasks.
inline std::string TasksJsonWithNonTasks(int elements)
{
    std::string json = R"({"items": [{"title": "Junk", "items": [{"title": "The one task"})";
    for (int n = 0; n < elements; ++n)
        json += ", 7";
    return json + "]}]}";
}

// A Mork address book of members cards and one list "Everyone" that holds them all, each card named in
// the list by its row id.
inline std::string MorkBookWithList(int members)
{
    std::string book = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> // (f=iso-8859-1)\n"
                       "  (80=ns:addrbk:db:row:scope:card:all)(81=ns:addrbk:db:row:scope:list:all)\n"
                       "  (83=DisplayName)(84=PrimaryEmail)(88=ListName)(8B=RecordKey)\n"
                       "  (8C=ns:addrbk:db:table:kind:pab)";
    // The list's member columns Address1..AddressN, from column id 0x1000.
    char id[16];
    for (int m = 1; m <= members; ++m)
    {
        std::snprintf(id, sizeof id, "%X", 0x1000 + m);
        book += "(" + std::string(id) + "=Address" + std::to_string(m) + ")";
    }
    book += ">\n{1:^80 {(k^8C:c)(s=9)}\n";
    for (int m = 1; m <= members; ++m)
    {
        std::snprintf(id, sizeof id, "%X", m);
        book += "  [" + std::string(id) + "(^83=Member " + std::to_string(m) + ")(^84=m" + std::to_string(m) +
                "@example.org)]\n";
    }
    book += "  [1:^81(^88=Everyone)";
    for (int m = 1; m <= members; ++m)
    {
        char cell[48];
        std::snprintf(cell, sizeof cell, "(^%X=%X)", 0x1000 + m, m);
        book += cell;
    }
    return book + "]}\n";
}

// An Apple Mail message file: the byte count, the message, Mail's property list.
inline std::string EmlxFile(const std::string& subject)
{
    const std::string mail = PlainMail(subject).substr(std::string(kSeparatorLine).size());
    return std::to_string(mail.size()) + "\n" + mail +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict/>\n</plist>\n";
}

// A chain of depth folders "a" below root, each inside the one before; a message "Top" in the first and
// "Bottom" in the last, as .emlx files (Apple Mail) or numbered message files (Claws Mail).
inline void MakeDeepFolders(const std::filesystem::path& root, int depth, bool emlx)
{
    std::filesystem::path folder = root;
    for (int level = 1; level <= depth; ++level)
    {
        folder /= "a";
        if (level == 1 || level == depth)
        {
            const std::string subject = level == 1 ? "Top" : "Bottom";
            if (emlx)
                WriteFile(folder / "1.emlx", EmlxFile(subject));
            else
                WriteFile(folder / "1", PlainMail(subject).substr(std::string(kSeparatorLine).size()));
        }
    }
    std::filesystem::create_directories(folder);
}

} // namespace velquin::test::save
