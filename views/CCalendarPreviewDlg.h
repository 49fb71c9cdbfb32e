// The preview of one calendar item: subject, location, start and end time, its description and its
// attachments. Opened by a double click on an appointment.
#pragma once

#include "views/CItemPreviewDlg.h"

namespace velquin
{

class CCalendarPreviewDlg : public CItemPreviewDlg
{
public:
    CCalendarPreviewDlg(wxWindow* parent, const CalendarItem* item, FileTypeIcons& icons,
                        wxImageList* fileTypeImages);
};

} // namespace velquin
