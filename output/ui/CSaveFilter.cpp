// The "Apply Filter" dialog.
#include "output/ui/CSaveFilter.h"

#include "output/ui/DialogHelpers.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace velquin
{
namespace
{

// An unset date (0 days) or one GetLocal cannot convert starts the picker at today.
wxDateTime ToWx(const OleDate& date)
{
    std::tm local{};
    if (date.Days() == 0 || !date.GetLocal(local))
        return wxDateTime::Today();
    // tm_mon counts from 0 like wxDateTime::Month, so it passes unchanged; tm_year counts from
    // 1900, hence the addition.
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(local.tm_mday),
                      static_cast<wxDateTime::Month>(local.tm_mon), local.tm_year + 1900);
}

OleDate FromWx(const wxDateTime& date)
{
    // GetMonth counts from 0 (wxDateTime::Jan), hence the +1: March, which is 2, becomes 3.
    return OleDate::FromLocal(date.GetYear(), date.GetMonth() + 1, date.GetDay());
}

} // namespace

// Each control writes m_model, the dialog's model over state, as it changes; state itself changes
// only when Next succeeds.
CSaveFilter::CSaveFilter(wxWindow* parent, ConversionState& state, IFrameServices& frame)
    : wxDialog(parent, wxID_ANY, "Apply Filter"), m_model(state), m_frame(frame)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* split = new wxStaticBoxSizer(wxVERTICAL, this, "Auto Split");
    m_pAutoSplit = new wxCheckBox(split->GetStaticBox(), wxID_ANY, "Auto split PST file");
    m_pAutoSplit->SetName("Auto split PST file");
    m_pAutoSplit->SetValue(m_model.m_bAutoSplit);
    // The split box shows the model's value even when SplitEnabled greys it out.
    m_pAutoSplit->Enable(m_model.SplitEnabled());
    m_pAutoSplit->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_model.m_bAutoSplit = e.IsChecked(); });
    split->Add(m_pAutoSplit, 0, wxALL, 4);
    sizer->Add(split, 0, wxALL | wxEXPAND, 8);

    auto* dates = new wxStaticBoxSizer(wxVERTICAL, this, "Date Filter");
    wxWindow* box = dates->GetStaticBox();
    m_pDateRange = new wxCheckBox(box, wxID_ANY, "Save mails within the date range");
    m_pDateRange->SetName("Save mails within the date range");
    m_pDateRange->SetValue(m_model.m_bDateRange);
    m_pDateRange->Bind(wxEVT_CHECKBOX,
                       [this](wxCommandEvent& e)
                       {
                           m_model.m_bDateRange = e.IsChecked();
                           OnDateRange();
                       });
    dates->Add(m_pDateRange, 0, wxALL, 4);
    auto* range = new wxBoxSizer(wxHORIZONTAL);
    m_pFromLabel = new wxStaticText(box, wxID_ANY, "From");
    // The pickers start at the model's dates, or at today for an unset one.
    m_pFrom = new wxDatePickerCtrl(box, wxID_ANY, ToWx(m_model.m_dtFrom));
    m_pFrom->SetName("From");
    m_pToLabel = new wxStaticText(box, wxID_ANY, "To");
    m_pTo = new wxDatePickerCtrl(box, wxID_ANY, ToWx(m_model.m_dtTo));
    m_pTo->SetName("To");
    range->Add(m_pFromLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    range->Add(m_pFrom, 0, wxRIGHT, 16);
    range->Add(m_pToLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    range->Add(m_pTo, 0);
    dates->Add(range, 0, wxALL, 4);
    sizer->Add(dates, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);

    auto* senders = new wxStaticBoxSizer(wxVERTICAL, this, "Ignore Mails From Senders");
    box = senders->GetStaticBox();
    senders->Add(new wxStaticText(box, wxID_ANY, "Specify senders to be excluded from all mailboxes"), 0,
                 wxALL, 4);
    auto* add = new wxBoxSizer(wxHORIZONTAL);
    m_pSender = new wxTextCtrl(box, wxID_ANY, "");
    m_pSender->SetName("Sender");
    add->Add(m_pSender, 1, wxRIGHT, 4);
    auto* addButton = new wxButton(box, wxID_ANY, "Add to List");
    addButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddSender(); });
    add->Add(addButton, 0);
    senders->Add(add, 0, wxALL | wxEXPAND, 4);
    m_pSenders = new wxCheckListBox(box, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(-1, 100)));
    m_pSenders->SetName("Senders");
    // Rows are appended in the model's order, so list row i is m_arrSenders[i]; the check handler
    // below relies on that.
    for (const CSaveFilterModel::SenderRow& row : m_model.m_arrSenders)
        m_pSenders->Check(m_pSenders->Append(wxString::FromUTF8(row.strAddress)), row.bChecked);
    m_pSenders->Bind(wxEVT_CHECKLISTBOX,
                     [this](wxCommandEvent& e)
                     {
                         // GetInt is the row that was toggled; a row outside the model's range is
                         // ignored.
                         const int i = e.GetInt();
                         if (i >= 0 && static_cast<size_t>(i) < m_model.m_arrSenders.size())
                             m_model.m_arrSenders[static_cast<size_t>(i)].bChecked = m_pSenders->IsChecked(i);
                     });
    senders->Add(m_pSenders, 1, wxALL | wxEXPAND, 4);
    sizer->Add(senders, 1, wxALL | wxEXPAND, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* next = new wxButton(this, wxID_ANY, "Next");
    next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); });
    buttons->Add(next, 0, wxRIGHT, 6);
    // Cancel keeps the filter the dialog opened with.
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    buttons->Add(cancel, 0);
    sizer->Add(buttons, 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(sizer);
    // This runs once after building, so the range controls start enabled or greyed as m_bDateRange
    // was on opening; the checkbox handler runs it again on each change.
    OnDateRange();
    CentreOnParent();
}

void CSaveFilter::OnDateRange()
{
    const bool on = m_model.m_bDateRange;
    for (wxWindow* w : {(wxWindow*)m_pFrom, (wxWindow*)m_pTo, (wxWindow*)m_pFromLabel, (wxWindow*)m_pToLabel})
        w->Enable(on);
}

void CSaveFilter::OnAddSender()
{
    const std::string text = m_pSender->GetValue().utf8_string();
    // An empty field does nothing and is not cleared.
    if (text.empty())
        return;
    // The rows from before onward are the ones AddSenders added; each is shown checked, Check's
    // default.
    const size_t before = m_model.m_arrSenders.size();
    const std::vector<std::string> refused = m_model.AddSenders(text);
    for (size_t i = before; i < m_model.m_arrSenders.size(); ++i)
        m_pSenders->Check(m_pSenders->Append(wxString::FromUTF8(m_model.m_arrSenders[i].strAddress)));
    // One message box is shown for each refused entry, all with the same text.
    for (size_t i = 0; i < refused.size(); ++i)
        ShowStringBox(m_frame, CSaveFilterModel::kFilterCaption, CSaveFilterModel::kInvalidSenderText,
                      MessageIcon::Information);
    // The field is cleared even when some entries were refused.
    m_pSender->Clear();
}

void CSaveFilter::OnNext()
{
    // Both dates are read from the pickers even when the range is off; only DateOrderError keeps
    // the dialog open, and any other result closes it with OK.
    if (m_model.Next(FromWx(m_pFrom->GetValue()), FromWx(m_pTo->GetValue())) ==
        CSaveFilterModel::NextResult::DateOrderError)
    {
        ShowStringBox(m_frame, CSaveFilterModel::kFilterCaption, CSaveFilterModel::kDateOrderText,
                      MessageIcon::Information);
        return;
    }
    EndModal(wxID_OK);
}

} // namespace velquin
