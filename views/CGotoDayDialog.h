// "Go to Date": a date picker that starts on today; OK hands the chosen date back.
#pragma once

#include "platform/OleDate.h"

#include <wx/dialog.h>

class wxDatePickerCtrl;

namespace velquin
{

class CGotoDayDialog : public wxDialog
{
public:
    explicit CGotoDayDialog(wxWindow* parent);
    // The chosen day (midnight), valid after OK.
    OleDate ChosenDate() const;
    void SetChosenDate(const OleDate& date);

private:
    wxDatePickerCtrl* m_pPicker = nullptr;
};

} // namespace velquin
