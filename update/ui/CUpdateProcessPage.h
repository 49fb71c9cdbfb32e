// The update wizard's first page: the result of the check, the "What's New?" page and the choice of a
// check at every start.
#pragma once

#include "update/UpdatePageText.h"

#include <wx/wizard.h>

class wxCheckBox;
class wxStaticText;

namespace velquin
{

class CUpdatePropertySheet;

class CUpdateProcessPage : public wxWizardPageSimple
{
public:
    CUpdateProcessPage(CUpdatePropertySheet* sheet, int& autoUpdate);

    // Asks the server and shows the answer.
    void RunCheck();
    // The buttons of the answer, each time the page is shown.
    void OnSetActive();
    // The check box: kept for the run and written as AutoUpdate.
    void OnAutoUpdateClicked();

    CheckResult Result() const { return m_result; }
    wxString Text() const;

private:
    CUpdatePropertySheet* m_pSheet;
    int& m_bAutoUpdate;
    CheckResult m_result = CheckResult::NoInstalledVersion;
    ProcessPageView m_view;
    std::string m_strWhatsNew;
    wxStaticText* m_pText = nullptr;
    wxStaticText* m_pWhatsNew = nullptr;
    wxCheckBox* m_pAutoUpdate = nullptr;
};

} // namespace velquin
