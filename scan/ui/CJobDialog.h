// A modal wait dialog that owns its job: showing it starts the job on its own thread, and the end of the
// job closes it, whether the job ends before the modal loop is running, while another box is open above
// it, or long after. The user cannot close it; only the job's end does.
#pragma once

#include "scan/JobRunner.h"

#include <functional>
#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace velquin
{

// It watches the modal dialogs opened while it is shown: they all sit above it, and a modal loop can only
// be ended while no loop runs above it (the toolkit then hides the dialog and leaves its loop running).
class CJobDialog : public wxDialog, private wxModalDialogHook
{
public:
    CJobDialog(wxWindow* parent, std::function<void()> job, long style);
    // Joins the job: a dialog never leaves its thread behind.
    ~CJobDialog() override;

    // Starts the job and runs the modal loop until the job has ended.
    int ShowModal() override;

    bool HasJobEnded() const { return m_bJobEnded; }
    // What escaped the job, if anything; the dialog closed all the same.
    std::exception_ptr JobFailure() const { return m_job.Failure(); }

protected:
    // On the UI thread once the job has ended (HasJobEnded is true by then); the default ends the
    // modal loop.
    virtual void OnJobEnded();
    // Ends the modal loop, now, as soon as it runs, or once no other modal dialog is open above it.
    void EndWhenModal();

private:
    void JobEndedOnUiThread();
    void OnCloseWindow(wxCloseEvent& event);
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

    JobRunner m_job;
    bool m_bJobEnded = false;
    // Modal dialogs shown above this one and not yet closed.
    int m_nCovering = 0;
    // The end came while the dialog was covered: it is ended when the last one above it closes.
    bool m_bEndWhenUncovered = false;
};

} // namespace velquin
