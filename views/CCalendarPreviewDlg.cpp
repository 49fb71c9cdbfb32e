// The calendar item preview.
#include "views/CCalendarPreviewDlg.h"

namespace velquin
{

// A null item yields an empty ItemPreviewText, so the dialog opens with blank fields.
CCalendarPreviewDlg::CCalendarPreviewDlg(wxWindow* parent, const CalendarItem* item, FileTypeIcons& icons,
                                         wxImageList* fileTypeImages)
    : CItemPreviewDlg(
          parent, "Calendar Item", {"Subject:", "Location:", "Start Time:", "End Time:"},
          [item] { return item ? BuildCalendarPreview(*item) : ItemPreviewText(); },
          [](const ItemPreviewText& text) -> std::vector<std::string> {
              // The four values must stay in the order of the four labels: strFirst fills Start
              // Time and strSecond fills End Time.
              return {text.strSubject, text.strLocation, text.strFirst, text.strSecond};
          },
          icons, fileTypeImages)
{
}

} // namespace velquin
