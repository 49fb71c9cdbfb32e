// What the calendar and task preview dialogs show, built without a window: the title fields, the body
// page and the attachment list. The body is outside input and is shown as the reading pane shows mail:
// HTML without scripts, objects or frames, or escaped text that keeps its line breaks.
#pragma once

#include "frame/PreviewPage.h"
#include "records/CalendarItem.h"
#include "records/TasksItem.h"

#include <string>
#include <vector>

namespace velquin
{

struct ItemPreviewText
{
    std::string strTitle; // the dialog's caption: the subject
    std::string strSubject;
    std::string strLocation; // calendar items
    std::string strFirst;    // calendar: start time; tasks: due date (empty when there is none)
    std::string strSecond;   // calendar: end time; tasks: start date (empty when there is none)
    PreviewPage page;
    std::vector<std::string> arrAttachmentNames;
    std::vector<std::string> arrAttachmentPaths; // parallel to the names; empty where no copy was made
};

// "Start Time:" and "End Time:" as the user's date and clock (DateTimeStyle); an item without an end
// shows no end (never the start again). An all-day item shows its first and last day without a clock. The
// body is the preview body, else the description, else the alternative body.
ItemPreviewText BuildCalendarPreview(const CalendarItem& item);
// "Due Date:" and "Start Date:" as the user's date; the body is the notes, else the body text.
ItemPreviewText BuildTaskPreview(const TasksItem& task);

// True when the text holds markup: a "<" followed by a letter, "/" or "!" and closed by a ">".
bool LooksLikeHtml(const std::string& text);
// The page of a body: sanitised HTML when it holds markup, else escaped text; empty body, empty page.
PreviewPage BuildBodyPage(const std::string& body);

} // namespace velquin
