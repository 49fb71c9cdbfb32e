// Calendar and task preview texts.
#include "frame/ItemPreviewText.h"

#include "platform/DateTimeStyle.h"
#include "records/ShownDate.h"

#include <cctype>
#include <cmath>

namespace velquin
{
namespace
{

std::string DateText(const OleDate& date, bool withTime)
{
    if (!IsShownDate(date))
        return std::string();
    const DateTimeStyle& style = DateTimeStyle::User();
    return withTime ? style.DateTime(date) : style.Date(date);
}

// The names and paths as lists of the same length, so that no name is shown without its path entry.
void CopyAttachments(const std::vector<std::string>& names, const std::vector<std::string>& paths,
                     ItemPreviewText& out)
{
    out.arrAttachmentNames = names;
    out.arrAttachmentPaths = paths;
    out.arrAttachmentPaths.resize(names.size());
}

} // namespace

bool LooksLikeHtml(const std::string& text)
{
    for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1))
    {
        if (open + 1 >= text.size())
            return false;
        const unsigned char next = static_cast<unsigned char>(text[open + 1]);
        if ((std::isalpha(next) || next == '/' || next == '!') && text.find('>', open) != std::string::npos)
            return true;
    }
    return false;
}

PreviewPage BuildBodyPage(const std::string& body)
{
    if (LooksLikeHtml(body))
        return BuildPreviewPage(body, std::string(), std::string());
    return BuildPreviewPage(std::string(), body, std::string());
}

ItemPreviewText BuildCalendarPreview(const CalendarItem& item)
{
    ItemPreviewText out;
    out.strTitle = item.strSubject;
    out.strSubject = item.strSubject;
    out.strLocation = item.strLocation;
    if (item.bAllDay)
    {
        // Whole days have no clock: the first and the last day, the end being midnight after the last.
        out.strFirst = DateText(item.dtStart, false);
        const bool ends = IsShownDate(item.dtEnd) && item.dtEnd.Days() > item.dtStart.Days();
        out.strSecond = ends ? DateText(OleDate(std::ceil(item.dtEnd.Days()) - 1), false) : out.strFirst;
    }
    else
    {
        out.strFirst = DateText(item.dtStart, true);
        out.strSecond = DateText(item.dtEnd, true);
    }
    const std::string& body = !item.strPreviewBody.empty()   ? item.strPreviewBody
                              : !item.strDescription.empty() ? item.strDescription
                                                             : item.strAltBody;
    out.page = BuildBodyPage(body);
    CopyAttachments(item.arrAttachmentNames, item.arrAttachmentPaths, out);
    return out;
}

ItemPreviewText BuildTaskPreview(const TasksItem& task)
{
    ItemPreviewText out;
    out.strTitle = task.strSubject;
    out.strSubject = task.strSubject;
    out.strFirst = DateText(task.dtDue, false);
    out.strSecond = DateText(task.dtStart, false);
    out.page = BuildBodyPage(!task.strNotes.empty() ? task.strNotes : task.strBody);
    CopyAttachments(task.arrAttachmentNames, task.arrAttachmentPaths, out);
    return out;
}

} // namespace velquin
