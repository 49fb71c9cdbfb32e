// The task preview.
#include "views/CTasksJournalPreviewDlg.h"

namespace velquin
{

CTasksJournalPreviewDlg::CTasksJournalPreviewDlg(wxWindow* parent, const TasksItem* task,
                                                 FileTypeIcons& icons, wxImageList* fileTypeImages)
    : CItemPreviewDlg(parent, "Task", {"Subject:", "Due Date:", "Start Date:"}, icons, fileTypeImages),
      m_pTask(task)
{
}

ItemPreviewText CTasksJournalPreviewDlg::LoadItem()
{
    return m_pTask ? BuildTaskPreview(*m_pTask) : ItemPreviewText();
}

std::vector<std::string> CTasksJournalPreviewDlg::RowValues(const ItemPreviewText& text) const
{
    return {text.strSubject, text.strFirst, text.strSecond};
}

} // namespace velquin
