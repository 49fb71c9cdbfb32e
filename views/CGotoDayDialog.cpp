// The Go to Date dialog.
#include "views/CGotoDayDialog.h"

#include <ctime>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace velquin
{

CGotoDayDialog::CGotoDayDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Go to Date")
{
    auto* label = new wxStaticText(this, 1104, "Date :");
    label->SetFont(wxFont(wxFontInfo(14).Family(wxFONTFAMILY_SWISS).Bold().Italic().Underlined()));
    // The picker starts on today; wxDP_SHOWCENTURY shows the year with its century.
    m_pPicker = new wxDatePickerCtrl(this, 1101, wxDateTime::Today(), wxDefaultPosition, wxDefaultSize,
                                     wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(10));
    row->Add(m_pPicker, 1, wxALIGN_CENTER_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, FromDIP(12));
    // OK and Cancel sit below a separator line; OK ends the dialog with wxID_OK.
    sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(sizer);
    CentreOnParent();
}

OleDate CGotoDayDialog::ChosenDate() const
{
    const wxDateTime date = m_pPicker->GetValue();
    // When the picker holds no valid date, the result is OleDate::Invalid.
    if (!date.IsValid())
        return OleDate::Invalid();
    // wxDateTime months count from 0, but FromLocal takes 1 to 12: March is 2 in wx and is passed
    // as 3.
    return OleDate::FromLocal(date.GetYear(), date.GetMonth() + 1, date.GetDay());
}

void CGotoDayDialog::SetChosenDate(const OleDate& date)
{
    std::tm local{};
    // std::tm counts months from 0, as wxDateTime::Month does, and years from 1900, hence the +
    // 1900. If GetLocal fails, the picker keeps the date it had.
    if (date.GetLocal(local))
        m_pPicker->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(local.tm_mday),
                                       static_cast<wxDateTime::Month>(local.tm_mon), local.tm_year + 1900));
}

} // namespace velquin
