// The wait dialog that owns its job.
#include "scan/ui/CJobDialog.h"

namespace velquin
{

CJobDialog::CJobDialog(wxWindow* parent, std::function<void()> job, long style)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style),
      m_job(std::move(job))
{
    // Neither Escape nor Enter ends the wait; a window manager's close is refused in OnCloseWindow.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    Bind(wxEVT_CLOSE_WINDOW, &CJobDialog::OnCloseWindow, this);
}

CJobDialog::~CJobDialog()
{
    m_job.Detach();
    m_job.Join();
}

int CJobDialog::ShowModal()
{
    // The end is handed to the UI thread as an event of this dialog. Events are dispatched only by the
    // modal loop below, so a job that ends at once still finds the loop running; the request is
    // withdrawn in the destructor, and wx drops this dialog's queued events when it is destroyed.
    m_job.OnEnded([this] { CallAfter(&CJobDialog::JobEndedOnUiThread); });
    m_nCovering = 0;
    wxModalDialogHook::Register();
    m_job.Start();
    const int result = wxDialog::ShowModal();
    wxModalDialogHook::Unregister();
    return result;
}

int CJobDialog::Enter(wxDialog* dialog)
{
    // Every modal dialog shown while this one runs its loop is nested inside that loop.
    if (dialog != this && IsModal())
        ++m_nCovering;
    return wxID_NONE;
}

void CJobDialog::Exit(wxDialog* dialog)
{
    if (dialog == this || m_nCovering == 0 || --m_nCovering > 0 || !m_bEndWhenUncovered)
        return;
    // Posted: the dialog above has not quite left its loop yet when it is reported closed.
    m_bEndWhenUncovered = false;
    CallAfter(&CJobDialog::EndWhenModal);
}

void CJobDialog::JobEndedOnUiThread()
{
    m_bJobEnded = true;
    OnJobEnded();
}

void CJobDialog::OnJobEnded()
{
    EndWhenModal();
}

void CJobDialog::EndWhenModal()
{
    if (!IsModal())
        CallAfter(&CJobDialog::EndWhenModal);
    else if (m_nCovering > 0)
        m_bEndWhenUncovered = true;
    else
        EndModal(wxID_OK);
}

void CJobDialog::OnCloseWindow(wxCloseEvent& event)
{
    if (event.CanVeto() && !m_bJobEnded)
        event.Veto();
    else
        event.Skip();
}

} // namespace velquin
