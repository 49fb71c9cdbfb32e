// The page the reading pane shows for a previewed message, built without a window. Mail is outside
// input: an HTML body loses its scripts, objects and frames, a plain-text body or a raw message is shown
// as escaped text (whatever it contains, "charset=" included), and the page is always UTF-8.
#pragma once

#include <string>
#include <vector>

namespace velquin
{

enum class PreviewKind
{
    Empty, // nothing to show
    Html,  // the message's HTML body
    Text,  // the plain-text body, escaped
    Raw,   // neither body: the message as read from the mailbox, escaped
};

struct PreviewPage
{
    PreviewKind kind = PreviewKind::Empty;
    std::string html; // a whole UTF-8 page
};

// Chooses what to show (HTML body, else text body, else the raw message) and builds the page.
PreviewPage BuildPreviewPage(const std::string& htmlBody, const std::string& textBody,
                             const std::string& raw);

// An HTML body without <script>, <style>, <object>, <embed>, <iframe>, <frame>, <applet> elements (with
// their content) and without on...= event attributes.
std::string StripActiveContent(const std::string& html);

// The attachment names of a mail row: each name is followed by "/"; a trailing "/" yields no empty name.
std::vector<std::string> SplitAttachmentNames(const std::string& names);

} // namespace velquin
