// The preview of one task: subject, due and start date, its notes and its attachments. Opened by a
// click on the selected row of the tasks grid.
#pragma once

#include "views/CItemPreviewDlg.h"

namespace velquin
{

class CTasksJournalPreviewDlg : public CItemPreviewDlg
{
public:
    CTasksJournalPreviewDlg(wxWindow* parent, const TasksItem* task, FileTypeIcons& icons,
                            wxImageList* fileTypeImages);
};

} // namespace velquin
