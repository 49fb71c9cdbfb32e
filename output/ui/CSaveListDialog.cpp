// The save's list of repaired, lost and unsupported items.
#include "output/ui/CSaveListDialog.h"

#include "output/SaveCompletion.h"
#include "output/ui/DialogHelpers.h"
#include "output/ui/LongLineList.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

namespace velquin
{
namespace
{

constexpr int kTitle = 60114;

// Rows are asked for as they are drawn.
class SaveOutcomeList : public wxListCtrl
{
public:
    SaveOutcomeList(wxWindow* parent, const SaveOutcome& outcome)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(760, 360)),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          m_outcome(outcome)
    {
        const int widths[kSaveListColumns] = {130, 50, 1200};
        for (int c = 0; c < kSaveListColumns; ++c)
            AppendColumn(wxString::FromUTF8(SaveListHeading(SaveListColumn(c))),
                         c == int(SaveListColumn::Items) ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                         FromDIP(widths[c]));
        SetItemCount(long(outcome.arrLines.size()));
    }

    wxString OnGetItemText(long item, long column) const override
    {
        return wxString::FromUTF8(SaveListCell(m_outcome, size_t(item), SaveListColumn(column)));
    }

private:
    const SaveOutcome& m_outcome;
};

} // namespace

CSaveListDialog::CSaveListDialog(wxWindow* parent, const SaveOutcome& outcome)
    : wxDialog(parent, wxID_ANY, ResText(kTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_pList = new SaveOutcomeList(this, outcome);
    m_pList->SetName("SaveList");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // An item's path and reason may be longer than any window: the column is as wide as the longest
    // of them, and the selected row's is also shown whole, wrapped, under the list.
    const int reason = int(SaveListColumn::Text);
    const ListRowText text = [&outcome, reason](long row)
    { return wxString::FromUTF8(SaveListCell(outcome, size_t(row), SaveListColumn(reason))); };
    FitColumnToRows(*m_pList, reason, text);
    sizer->Add(m_pList, 1, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    AddWholeLineBox(this, sizer, *m_pList, text);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    sizer->Add(ok, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

} // namespace velquin
