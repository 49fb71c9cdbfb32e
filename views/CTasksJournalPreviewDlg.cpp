// The task preview.
#include "views/CTasksJournalPreviewDlg.h"

namespace velquin
{

CTasksJournalPreviewDlg::CTasksJournalPreviewDlg(wxWindow* parent, const TasksItem* task,
                                                 FileTypeIcons& icons, wxImageList* fileTypeImages)
    : CItemPreviewDlg(
          parent, "Task", {"Subject:", "Due Date:", "Start Date:"},
          [task] { return task ? BuildTaskPreview(*task) : ItemPreviewText(); },
          [](const ItemPreviewText& text) -> std::vector<std::string> {
              return {text.strSubject, text.strFirst, text.strSecond};
          },
          icons, fileTypeImages)
{
}

} // namespace velquin
