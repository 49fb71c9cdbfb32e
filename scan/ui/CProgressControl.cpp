// The progress dialog.
#include "scan/ui/CProgressControl.h"

#include "res/StringTable.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace velquin
{

CProgressControl::CProgressControl(wxWindow* parent, ConversionState& state, std::function<void()> job,
                                   bool previewForm)
    : CJobDialog(parent, std::move(job), wxBORDER_RAISED | wxSYSTEM_MENU), m_state(state),
      m_model(previewForm)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxSize lineSize(ConvertDialogToPixels(wxSize(310, -1)).x, -1);
    m_pStatus = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, lineSize, wxST_NO_AUTORESIZE);
    m_pFolder = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, lineSize, wxST_NO_AUTORESIZE);
    m_pItem = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, lineSize, wxST_NO_AUTORESIZE);
    for (auto* line : {m_pStatus, m_pFolder, m_pItem})
        sizer->Add(line, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    m_pBar = new wxGauge(this, wxID_ANY, ProgressModel::kBarRange);
    m_pStop = new wxButton(this, wxID_STOP, "Stop");
    // White on red, as the Stop button has always looked.
    m_pStop->SetBackgroundColour(wxColour(200, 30, 30));
    m_pStop->SetForegroundColour(*wxWHITE);
    m_pStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); });
    bottom->Add(m_pBar, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    bottom->Add(m_pStop, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(bottom, 0, wxALL | wxEXPAND, 8);

    if (m_model.IsPreviewForm())
    {
        m_pBar->Hide();
        m_pStop->Hide();
    }
    SetSizerAndFit(sizer);
    ShowModel();
    CentreOnParent();
}

void CProgressControl::ShowModel()
{
    m_pStatus->SetLabel(wxString::FromUTF8(m_model.StatusLine()));
    m_pFolder->SetLabel(wxString::FromUTF8(m_model.FolderLine()));
    m_pItem->SetLabel(wxString::FromUTF8(m_model.ItemLine()));
    m_pBar->SetValue(m_model.BarPosition());
}

void CProgressControl::OnProgressUpdate()
{
    // The worker waits while the dialog reads: the counts of its items are the ones it has handed on.
    m_model.OnProgressUpdate(m_state.m_job.m_nProgressPhase, m_state.m_job.m_strProgressFolder,
                             m_state.m_job.m_strProgressItem, LoadedItemCount(m_state),
                             m_state.m_job.m_nSaveItemsDone, m_state.m_job.m_nSaveItemsTotal);
    ShowModel();
}

void CProgressControl::OnProgressStep()
{
    m_model.OnProgressStep();
    ShowModel();
}

void CProgressControl::OnStop()
{
    if (HasJobEnded() || m_pQuestion)
        return;
    // A save waits while the question is open (its steps pass the pause), so the answer is about the
    // save as it stands, and it cannot finish behind the question. A scan or a load goes on.
    m_state.m_job.m_pause.Pause();
    // A dialog of our own rather than the desktop's native box: the job's end must be able to close it.
    wxGenericMessageDialog question(
        this, wxString::FromUTF8(std::string(GetResourceString(IDS_STOP_QUESTION))),
        wxString::FromUTF8(std::string(GetResourceString(IDS_STOP_PROCESS_CAPTION))),
        wxYES_NO | wxICON_QUESTION);
    m_pQuestion = &question;
    const int answer = question.ShowModal();
    m_pQuestion = nullptr;
    if (HasJobEnded())
    {
        // The job ended while the question was open: there is nothing left to stop.
        m_state.m_job.m_pause.Resume();
        EndWhenModal();
        return;
    }
    m_state.m_outcome.m_nMsgBoxResult = answer == wxID_YES ? 1 : 0;
    if (answer == wxID_YES)
        m_state.m_job.m_bStopProcess = true;
    m_state.m_job.m_pause.Resume();
}

void CProgressControl::OnJobEnded()
{
    if (m_pQuestion)
    {
        // OnStop resumes when the question's loop returns and closes this dialog then.
        m_pQuestion->EndModal(wxID_CANCEL);
        return;
    }
    CJobDialog::OnJobEnded();
}

} // namespace velquin
