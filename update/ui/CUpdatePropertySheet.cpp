// The update wizard.
#include "update/ui/CUpdatePropertySheet.h"

#include "update/ui/CUpdateFinalPage.h"
#include "update/ui/CUpdateProcessPage.h"

namespace velquin
{

CUpdatePropertySheet::CUpdatePropertySheet(wxWindow* parent, CAutoUpdater& updater, IFrameServices& frame,
                                           int& autoUpdate)
    : wxWizard(parent, wxID_ANY, "Update Wizard"), m_updater(updater), m_frame(frame)
{
    SetBackgroundColour(*wxWHITE);
    m_pProcessPage = new CUpdateProcessPage(this, autoUpdate);
    m_pFinalPage = new CUpdateFinalPage(this);
    // Chain links the two pages both ways, so Next on the check page leads to the download page,
    // and the download page, being last, shows Finish.
    wxWizardPageSimple::Chain(m_pProcessPage, m_pFinalPage);
    // Both pages go into the page-area sizer so the wizard sizes itself to the larger of the two.
    GetPageAreaSizer()->Add(m_pProcessPage);
    GetPageAreaSizer()->Add(m_pFinalPage);
    // Cancel on either page: the download page asks first while a download runs.
    Bind(wxEVT_WIZARD_CANCEL, [this](wxWizardEvent& event) { m_pFinalPage->OnQueryCancel(event); });
    Bind(wxEVT_WIZARD_PAGE_CHANGED,
         [this](wxWizardEvent& event)
         {
             // GetDirection is true only for a forward move, so the download page runs OnSetActive
             // (and with it the download start) only when reached by Next, never when shown again
             // by going back; the check page sets its buttons on every arrival.
             if (event.GetPage() == m_pFinalPage && event.GetDirection())
                 m_pFinalPage->OnSetActive();
             else if (event.GetPage() == m_pProcessPage)
                 m_pProcessPage->OnSetActive();
         });
    Bind(wxEVT_WIZARD_FINISHED, [this](wxWizardEvent&) { m_pFinalPage->OnFinish(); });
}

CUpdatePropertySheet::~CUpdatePropertySheet() = default;

bool CUpdatePropertySheet::Run()
{
    // The check runs before the wizard appears, so the first page already holds its answer and the
    // buttons its OnSetActive chooses.
    m_pProcessPage->RunCheck();
    // RunWizard is modal and returns true only when the user ended it with Finish.
    return RunWizard(m_pProcessPage);
}

} // namespace velquin
