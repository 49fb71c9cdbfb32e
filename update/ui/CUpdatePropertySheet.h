// The "Update Wizard": the first page checks for a newer version, the second downloads it on a thread
// of its own. A download is kept only when it matches the server's signed list; Finish then opens its
// folder. Nothing downloaded is ever run.
#pragma once

#include "state/IFrameServices.h"
#include "update/CAutoUpdater.h"

#include <wx/wizard.h>

namespace velquin
{

class CUpdateProcessPage;
class CUpdateFinalPage;

class CUpdatePropertySheet : public wxWizard
{
public:
    // autoUpdate: the "Check updates at startup" state, kept by the caller and written to the settings.
    CUpdatePropertySheet(wxWindow* parent, CAutoUpdater& updater, IFrameServices& frame, int& autoUpdate);
    ~CUpdatePropertySheet() override;

    // Runs the check, then the wizard modally. True when it ended with Finish.
    bool Run();

    CUpdateProcessPage* ProcessPage() const { return m_pProcessPage; }
    CUpdateFinalPage* FinalPage() const { return m_pFinalPage; }
    CAutoUpdater& Updater() { return m_updater; }
    IFrameServices& Frame() { return m_frame; }

    // The wizard's own buttons: Back, Next (Finish on the last page) and Cancel.
    wxWindow* Button(wxWindowID id) { return FindWindow(id); }

private:
    CAutoUpdater& m_updater;
    IFrameServices& m_frame;
    CUpdateProcessPage* m_pProcessPage = nullptr;
    CUpdateFinalPage* m_pFinalPage = nullptr;
};

} // namespace velquin
