// The modal progress dialog of a job as the window tests reach it: finding it, pressing its Stop and
// seeing the question that press opens.
#pragma once

#include "scan/ui/CProgressControl.h"
#include "support/DialogDriver.h"

#include <wx/button.h>
#include <wx/toplevel.h>

namespace velquin::test
{

// The modal progress dialog that is up, or null. UI thread only.
inline CProgressControl* ShownProgressDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CProgressControl*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

// Presses Stop on the progress dialog that is up, if one is. Posted, not waited for: the press opens the
// question's own modal loop.
inline void PressStop()
{
    PostToUi(
        []
        {
            if (CProgressControl* dialog = ShownProgressDialog())
            {
                wxCommandEvent press(wxEVT_BUTTON, dialog->StopButton()->GetId());
                press.SetEventObject(dialog->StopButton());
                dialog->StopButton()->GetEventHandler()->ProcessEvent(press);
            }
        });
}

// The question Stop opened is up over the progress dialog. UI thread only.
inline bool StopQuestionUp()
{
    CProgressControl* dialog = ShownProgressDialog();
    return dialog && dialog->StopQuestion() && dialog->StopQuestion()->IsModal();
}

} // namespace velquin::test
