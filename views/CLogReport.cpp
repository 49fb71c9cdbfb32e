// The log report dialog.
#include "views/CLogReport.h"

#include "frame/ConversionLog.h"
#include "output/ui/DialogHelpers.h"
#include "output/ui/LongLineList.h"
#include "res/StringTable.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

namespace velquin
{
namespace
{

// String ids passed to ShowStringBox in OnSaveLog. Both outcomes share one caption, and there is
// one message for a written file and another for a failed write.
constexpr int kSavedCaption = 238, kCannotOpen = 246, kSavedAt = 249;

} // namespace

// The list is filled only here, from LogReportLines. OnSaveLog reads its lines back from the list
// rather than from the state.
CLogReport::CLogReport(wxWindow* parent, ConversionState& state, IFrameServices& frame)
    : wxDialog(parent, wxID_ANY, "Log Report", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_state(state), m_frame(frame)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(700, 400)),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->SetName("LogLines");
    m_pList->AppendColumn("Velquin", wxLIST_FORMAT_LEFT, FromDIP(1000));
    // With an empty log header, no lines are requested at all. The list stays empty, so Save and
    // Clear start disabled below.
    if (!m_state.m_outcome.m_arrLogHeader.empty())
    {
        // Rows are appended in the order LogReportLines returns them, one row per line.
        long row = 0;
        for (const std::string& line : LogReportLines(m_state))
            m_pList->InsertItem(row++, wxString::FromUTF8(line));
    }
    // Paths run longer than any window: the column is as wide as the longest line, and the selected line
    // is also shown whole, wrapped, under the list.
    const ListRowText line = [list = m_pList](long row) { return list->GetItemText(row); };
    // Runs after the rows are inserted, because it measures them through the line accessor.
    FitColumnToRows(*m_pList, 0, line);
    sizer->Add(m_pList, 1, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    AddWholeLineBox(this, sizer, *m_pList, line);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pSave = new wxButton(this, wxID_ANY, "Save Log");
    m_pSave->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveLog(); });
    m_pClear = new wxButton(this, wxID_ANY, "Clear Log");
    m_pClear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearLog(); });
    buttons->Add(m_pSave, 0, wxRIGHT, 6);
    buttons->Add(m_pClear, 0);
    buttons->AddStretchSpacer();
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    buttons->Add(close, 0);
    sizer->Add(buttons, 0, wxALL | wxEXPAND, 8);
    // The dialog takes its size from the list's 700x400 DIP request plus the button row.
    SetSizerAndFit(sizer);
    // Save and Clear are enabled only when there are lines. OnClearLog disables both again.
    const bool any = m_pList->GetItemCount() > 0;
    m_pSave->Enable(any);
    m_pClear->Enable(any);
    CentreOnParent();
}

int CLogReport::LineCount() const
{
    return m_pList->GetItemCount();
}

bool CLogReport::OnSaveLog()
{
    if (m_pList->GetItemCount() == 0)
        return false;
    // The lines are copied from the list as UTF-8 before the picker opens. Every retry in the loop
    // below writes the same snapshot.
    std::vector<std::string> lines;
    for (int i = 0; i < m_pList->GetItemCount(); ++i)
        lines.push_back(m_pList->GetItemText(i).utf8_string());
    // The suggested file name comes from the local time when Save is pressed. The same name is
    // offered again after a failed write.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const wxString name = wxString::FromUTF8(DefaultLogFileName(local));
    // Repeats until a write succeeds (true) or the picker is cancelled (false). After each failure
    // the error is shown and the picker opens again.
    for (;;)
    {
        const std::optional<std::string> chosen = Desktop().pickFile(
            this, "Save As", "Log File (*.TXT)|*.txt;*.TXT", name, true, PickerStartFolder(wxString()));
        if (!chosen)
            return false;
        // The picked name goes through LogFilePathFor before writing. The success message shows
        // that resulting path, not the raw choice.
        const std::filesystem::path path = LogFilePathFor(*chosen);
        std::string error;
        if (WriteLogReport(path, lines, error))
        {
            ShowStringBox(m_frame, kSavedCaption, kSavedAt, MessageIcon::Information, path.string());
            return true;
        }
        // The leading newline puts the error text on its own line under the message.
        ShowStringBox(m_frame, kSavedCaption, kCannotOpen, MessageIcon::Error, "\n" + error);
    }
}

// Empties both the list and the state's log header. A later dialog over the same state then finds
// an empty header and shows no lines.
void CLogReport::OnClearLog()
{
    m_pList->DeleteAllItems();
    m_pSave->Disable();
    m_pClear->Disable();
    m_state.m_outcome.m_arrLogHeader.clear();
}

} // namespace velquin
