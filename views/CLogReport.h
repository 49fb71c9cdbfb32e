// The "Log Report" dialog: the conversion log as lines of text, saved as a UTF-8 text file or cleared.
#pragma once

#include "state/IFrameServices.h"

#include <wx/dialog.h>

class wxListCtrl;
class wxButton;

namespace velquin
{

class ConversionState;

class CLogReport : public wxDialog
{
public:
    CLogReport(wxWindow* parent, ConversionState& state, IFrameServices& frame);

    // Save Log: asks for a file (again after a failure) and writes the lines; true when written.
    bool OnSaveLog();
    void OnClearLog();
    int LineCount() const;

private:
    ConversionState& m_state;
    IFrameServices& m_frame;
    wxListCtrl* m_pList = nullptr;
    wxButton* m_pSave = nullptr;
    wxButton* m_pClear = nullptr;
};

} // namespace velquin
