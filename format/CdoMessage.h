// The message object: one parsed RFC 822 / MIME message and the fields the readers, previewers and savers
// read from it (To, From, CC, BCC, Subject, SentOn, ReceivedTime, TextBody, HTMLBody, attachments).
//
// Which MIME parts count as attachments (the rule every reader and the tests rely on):
//  1. A multipart is never an attachment itself; its children are examined, at any depth.
//  2. An embedded message (message/rfc822, message/news, message/global) is one attachment as a whole;
//     the parts inside it are not examined, so its own attachments do not become the outer message's.
//  3. Any other part is an attachment when it has a file name (Content-Disposition "filename" or
//     Content-Type "name", RFC 2231 and RFC 2047 decoded), or its disposition is "attachment", or its
//     type is neither text/plain nor text/html (images of an HTML body, delivery reports, binaries).
//  4. Every remaining part is body text: text/plain parts make up TextBody, text/html parts HTMLBody,
//     several of one kind joined in message order, so no inline text is lost. A message that is one
//     inline text part has that text as its body even when the part names a file (it is then listed as
//     an attachment too). A Content-Type that is not "type/subtype" reads as text/plain (RFC 2045).
// An attachment's FileName is empty when the part names none (an embedded message usually names none).
//
// Text fields are UTF-8 (see DecodeToUtf8 for the charset fallbacks). Loading never throws; a file that
// cannot be read gives false. Each object is used by one thread at a time; separate objects are
// independent, so every reader may make its own.
#pragma once

#include "platform/OleDate.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GMimeObject GMimeObject;
typedef struct _GMimeMessage GMimeMessage;

namespace velquin
{

class CdoAttachment
{
public:
    CdoAttachment(GMimeObject* part, std::string fileName);
    CdoAttachment(const CdoAttachment& other);
    CdoAttachment& operator=(const CdoAttachment& other);
    ~CdoAttachment();

    // The name the message gives the attachment; empty when none.
    const std::string& FileName() const { return m_strFileName; }
    // "type/subtype", lower case.
    std::string ContentType() const;
    bool IsMessage() const;

    // The attachment's bytes: transfer encoding removed, or the whole embedded message as it stands.
    std::string Content() const;
    // Writes Content() to the file (replacing it, never through a symbolic link); false on any failure.
    bool SaveToFile(const std::filesystem::path& file) const;

private:
    GMimeObject* m_part = nullptr; // one reference held
    std::string m_strFileName;
};

class CdoMessage
{
public:
    CdoMessage();
    ~CdoMessage();
    CdoMessage(const CdoMessage&) = delete;
    CdoMessage& operator=(const CdoMessage&) = delete;

    // Parses a message file, opened read-only; false when it cannot be read or parsed. The previous
    // message is dropped in either case.
    bool LoadFromFile(const std::filesystem::path& file);
    // Parses message bytes held in memory (the bytes are copied); false when they cannot be parsed.
    bool LoadFromMemory(std::string_view bytes);

    bool IsLoaded() const { return m_message != nullptr; }

    // Address lists as display text ("Name <addr>, ..."); empty when the header is missing.
    std::string To() const;
    std::string From() const;
    std::string CC() const;
    std::string BCC() const;
    std::string Subject() const;
    // The Date header; when it is missing or unreadable, the date of the mbox separator line the bytes
    // began with; else an invalid date.
    OleDate SentOn() const;
    // The date of the newest Received header (the first one); invalid when none gives a date.
    OleDate ReceivedTime() const;
    // A top-level header's value, unfolded and decoded; empty when missing.
    std::string Header(const char* name) const;

    const std::string& TextBody() const { return m_strTextBody; }
    const std::string& HTMLBody() const { return m_strHtmlBody; }
    const std::vector<CdoAttachment>& Attachments() const { return m_arrAttachments; }

private:
    void Clear();
    void Collect(GMimeObject* part, int depth);

    GMimeMessage* m_message = nullptr;
    std::optional<int64_t> m_nSeparatorSeconds; // the date of the separator line the bytes began with
    std::string m_strTextBody;
    std::string m_strHtmlBody;
    std::vector<CdoAttachment> m_arrAttachments;
};

// The raw values of every header of that name of a message or part, in order.
std::vector<std::string> RawHeaderValues(GMimeObject* object, const char* name);

// The name a part gives itself: Content-Disposition "filename" first, then Content-Type "name", each
// read by HeaderParameter (RFC 2231 and RFC 2047 decoded, also from a Content-Type GMime rejects, a NUL
// become U+FFFD and counted in nulsReplaced when given); empty when it names none.
std::string PartFileName(GMimeObject* part, size_t* nulsReplaced = nullptr);

// The part's "type/subtype" in lower case; "text/plain" when it has no Content-Type or one that is not
// "type/subtype" (RFC 2045 5.2).
std::string PartMediaType(GMimeObject* part);

// Parses a date as RFC 5322 writes it (also the common deviations: no weekday, two-digit year, zone
// names); the result is local time. Invalid when the text holds no date.
OleDate ParseMailDate(std::string_view text);

} // namespace velquin
