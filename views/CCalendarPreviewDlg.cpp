// The calendar item preview.
#include "views/CCalendarPreviewDlg.h"

namespace velquin
{

CCalendarPreviewDlg::CCalendarPreviewDlg(wxWindow* parent, const CalendarItem* item, FileTypeIcons& icons,
                                         wxImageList* fileTypeImages)
    : CItemPreviewDlg(parent, "Calendar Item", {"Subject:", "Location:", "Start Time:", "End Time:"}, icons,
                      fileTypeImages),
      m_pItem(item)
{
}

ItemPreviewText CCalendarPreviewDlg::LoadItem()
{
    return m_pItem ? BuildCalendarPreview(*m_pItem) : ItemPreviewText();
}

std::vector<std::string> CCalendarPreviewDlg::RowValues(const ItemPreviewText& text) const
{
    return {text.strSubject, text.strLocation, text.strFirst, text.strSecond};
}

} // namespace velquin
