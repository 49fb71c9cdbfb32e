// The "Apply Filter" dialog: the PST split option, a date range and the senders to leave out. Its rules
// are CSaveFilterModel's; the state changes only at "Next".
#pragma once

#include "output/SaveFilterModel.h"
#include "state/IFrameServices.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxDatePickerCtrl;
class wxTextCtrl;
class wxCheckListBox;
class wxStaticText;

namespace velquin
{

class CSaveFilter : public wxDialog
{
public:
    CSaveFilter(wxWindow* parent, ConversionState& state, IFrameServices& frame);

private:
    void OnDateRange();
    void OnAddSender();
    void OnNext();

    CSaveFilterModel m_model;
    IFrameServices& m_frame;
    wxCheckBox* m_pAutoSplit = nullptr;
    wxCheckBox* m_pDateRange = nullptr;
    wxStaticText* m_pFromLabel = nullptr;
    wxStaticText* m_pToLabel = nullptr;
    wxDatePickerCtrl* m_pFrom = nullptr;
    wxDatePickerCtrl* m_pTo = nullptr;
    wxTextCtrl* m_pSender = nullptr;
    wxCheckListBox* m_pSenders = nullptr;
};

} // namespace velquin
