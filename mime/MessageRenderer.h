// A message as a document for people: HTML, RTF or plain text with a header block like Outlook's
// (From, Sent, To, Cc, Subject) before the body; and as an RFC 822 message built from its properties.
#pragma once

#include "mapi/MapiMessage.h"
#include "platform/ByteSink.h"

#include <string>

namespace velquin
{

// The header block's values: From as "Name <address>", Sent in local time ("Tuesday, January 7, 2020
// 10:15 AM"; empty without a sent date), To and Cc as "; "-separated recipients, Subject.
struct HeaderBlock
{
    std::string from;
    std::string sent;
    std::string to;
    std::string cc;
    std::string subject;
};
HeaderBlock MakeHeaderBlock(const MapiMessage& message);

// A UTF-8 HTML document. The HTML body is kept (its <body> content), inline pictures referred to by
// "cid:" become data: URIs so the file shows them on its own; a plain body is escaped with its breaks.
std::string RenderHtml(const MapiMessage& message);
// The same document written into sink as it is made: a big body is never copied whole.
void RenderHtmlTo(const MapiMessage& message, ByteSink& sink);
// True when the HTML document of message shows attachment itself: a picture its HTML body refers to by
// "cid:", which the document holds as a data: URI.
bool HtmlDocumentShowsAttachment(const MapiMessage& message, const MapiAttachment& attachment);

// An RTF document of the header block and the plain body.
std::string RenderRtf(const MapiMessage& message);
// The same document written into sink as it is made.
void RenderRtfTo(const MapiMessage& message, ByteSink& sink);

// Plain text (UTF-8, CRLF) of the header block and the plain body.
std::string RenderText(const MapiMessage& message);

// An RFC 822 message made from the properties: envelope, plain and HTML bodies, attachments and
// embedded messages. Used when a message has no original MIME text to give back.
std::string RenderMime(const MapiMessage& message);

} // namespace velquin
