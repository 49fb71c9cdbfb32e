// Drives the start dialog "Select MBOX" from a GUI test: when the dialog is up (modal, inside Select
// Mailbox), it chooses the client and the mailbox folder, lets the test look at the dialog, and presses
// Convert. The desktop's own file choosers are left out: the driver hands the chosen folder to the
// dialog the way they would.
//
//   StartDialogDriver driver(frame, 1 /* Thunderbird */, profileFolder);
//   frame->OnSelectMailbox(); // returns after the check and the scan
#pragma once

#include "app/CMainFrame.h"
#include "app/CStartRecovery.h"
#include "support/ModalStack.h"

#include <functional>
#include <string>
#include <wx/timer.h>

namespace velquin::test
{

class StartDialogDriver : public wxTimer
{
public:
    // position: the client's place in the dialog's list (1 Thunderbird, 2 Google Takeout...).
    StartDialogDriver(CMainFrame* frame, int position, std::string folder)
        : m_frame(frame), m_position(position), m_folder(std::move(folder))
    {
        Start(30);
    }

    // Called with the dialog after the choice and before Convert (a screenshot, checks of its state).
    std::function<void(CStartRecovery&)> m_onChosen;
    // When set, the dialog is closed instead of converting.
    bool m_bCloseInstead = false;
    // Ticks between the choice and Convert, for the dialog to be drawn; a test that keeps no picture of
    // it may convert at the next tick.
    int m_nDrawTicks = 10;

    bool Converted() const { return m_bConverted; }
    bool Shown() const { return m_nTicks > 0; }
    // The path box and Convert's state as they were when the choice was made.
    std::string m_strPathShown;
    bool m_bConvertEnabled = false;

    void Notify() override
    {
        CStartRecovery* dialog = m_frame->StartDialog();
        // Only the topmost dialog can be acted on (a box above it would keep its loop from ending).
        if (!dialog || ModalStack::Instance().Top() != dialog || m_bConverted)
            return;
        // First the choice, then a few ticks for the dialog to be drawn, then Convert.
        if (m_nTicks++ == 0)
        {
            dialog->SelectClient(m_position);
            if (!m_folder.empty())
                dialog->ApplyIdentityFolder(m_folder);
            m_strPathShown = dialog->PathText();
            m_bConvertEnabled = dialog->IsConvertEnabled();
            return;
        }
        if (m_nTicks < m_nDrawTicks)
            return;
        m_bConverted = true;
        if (m_onChosen)
            m_onChosen(*dialog);
        if (m_bCloseInstead)
            dialog->Close();
        else
            dialog->OnConvert();
    }

private:
    CMainFrame* m_frame;
    int m_position;
    std::string m_folder;
    int m_nTicks = 0;
    bool m_bConverted = false;
};

} // namespace velquin::test
