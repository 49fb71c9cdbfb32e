// Small HTML text helpers for the bodies: HTML to plain text and text to escaped HTML.
#pragma once

#include <string>
#include <string_view>

#include "platform/HtmlEscape.h"

namespace velquin
{

// The readable text of an HTML body: tags dropped, entities decoded, white space collapsed as a browser
// does, line breaks for <br> and block ends, nothing of <head>, <style> or <script>. Lines end in CRLF.
std::string HtmlToText(std::string_view html);

// Decodes one character reference ("amp", "#233", "#xE9") into UTF-8; empty when unknown.
std::string DecodeHtmlEntity(std::string_view name);

} // namespace velquin
