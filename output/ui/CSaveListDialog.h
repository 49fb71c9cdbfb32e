// The list behind the "Saving Completed" dialog's "View List": every item that was saved with repairs,
// not saved, or of a kind not supported, with how many items each line stands for and why. The list is
// virtual, so a save that lost many thousands of items shows them all without a control per row.
#pragma once

#include "records/SaveOutcome.h"

#include <wx/dialog.h>

class wxListCtrl;

namespace velquin
{

class CSaveListDialog : public wxDialog
{
public:
    CSaveListDialog(wxWindow* parent, const SaveOutcome& outcome);

    wxListCtrl* List() const { return m_pList; }

private:
    wxListCtrl* m_pList = nullptr;
};

} // namespace velquin
