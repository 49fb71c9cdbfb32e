// The Save Converted File command: the chain of save dialogs, the save job behind the progress dialog,
// and the saving-completed dialog; and the View Log Report command.
#include "app/CMainFrame.h"
#include "app/CMultipleSaveDlg.h"
#include "app/COffice365Login.h"
#include "frame/ConversionLog.h"
#include "output/ProfilePstChoice.h"
#include "output/ui/CSaveCompleteDialog.h"
#include "output/ui/CSaveFileOptionDlg.h"
#include "output/ui/DialogHelpers.h"
#include "output/ui/SelectOutlookProfile.h"
#include "views/CLeftTreeCtrl.h"
#include "views/CLogReport.h"

namespace velquin
{
namespace
{

constexpr int kSaveCaption = 210, kNothingTicked = 209;

} // namespace

void CMainFrame::OnSaveConvertedFile()
{
    // Every save starts unfiltered; the filter dialog fills the filter again.
    m_state.m_outcome.m_bSaveCompleted = 0;
    m_state.m_filter = SaveFilter();
    if (m_state.m_scan.m_hScanRootItem == 0 ||
        m_tree.GetCheck(m_state.m_scan.m_hScanRootItem) == CheckState::Unchecked)
    {
        ShowStringBox(*this, kSaveCaption, kNothingTicked, MessageIcon::Information);
        return;
    }
    // There is no Outlook to be open or missing here, and our store needs no library to load: the checks
    // of an installed, closed Outlook and the hand-over to another build do not apply.

    {
        CSaveFileOptionDlg kind(this, m_state, *this);
        if (kind.ShowModal() != wxID_OK)
            return;
    }
    if (!ChooseSaveDestination())
        return;
    // The savers clear the tick of each folder they handle: after a complete save none stays ticked, and
    // after a stop the folders not yet saved keep theirs (the tree shows it once the job has ended).
    RunProgressJob(kModeSave);
    // The saver has opened the PST with it; it is not kept beyond the save.
    WipeSecret(m_state.m_output.m_strPstPassword);
}

bool CMainFrame::ChooseSaveDestination()
{
    int choice = -1;
    switch (m_state.m_output.m_nOutputType)
    {
    case kOutputEml:
    case kOutputMsg:
    case kOutputPst:
    case kOutputRtf:
    case kOutputHtml:
    case kOutputPdf:
        if (m_state.m_output.m_bNewPst)
        {
            CMultipleSaveDlg destination(this, m_state, *this, choice);
            if (destination.ShowModal() != wxID_OK)
                return false;
        }
        else
        {
            SelectOutlookProfile profile(this, m_state, *this, ListProfileStores());
            if (profile.ShowModal() != wxID_OK)
                return false;
            choice = 1;
        }
        break;
    case kOutputOffice365:
    {
        COffice365Login login(this, m_state, *this);
        if (login.ShowModal() != wxID_OK)
            return false;
        choice = 1;
        break;
    }
    default:
        break;
    }
    return choice != -1;
}

void CMainFrame::OnSaveCompleted(bool stopped)
{
    {
        CSaveCompleteDialog dialog(this, m_state, *this);
        dialog.ShowModal();
    }
    if (stopped)
        return; // recorded as "SaveAborted"; its results are not all saved
    // A save that lost items is not recorded as completed.
    m_state.m_outcome.m_strSaveState =
        m_state.m_outcome.m_saveOutcome.Complete() ? "SaveCompleted" : "SaveIncomplete";
    m_state.m_outcome.m_bSaveCompleted = 1;
}

void CMainFrame::OnViewLogReport()
{
    CLogReport report(this, m_state, *this);
    report.ShowModal();
}

} // namespace velquin
