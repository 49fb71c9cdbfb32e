// The application object: start-up (one instance per user, the settings of the program's key, the main
// window) and the end of the run.
#pragma once

#include "app/AppSettings.h"

#include <memory>
#include <wx/app.h>
#include <wx/snglinst.h>

namespace velquin
{

class CMainFrame;

class CVelquinApp : public wxApp
{
public:
    bool OnInit() override;
    int OnExit() override;

    // Reads CalendarView, AppTheme and ShowInGroup of the program's key; a value missing or not stored
    // as a double word keeps its default, and a calendar view outside 0-3 becomes the month view (3).
    void LoadAppSettings();

    int m_nHelpType = 0;
    AppSettings m_settings;

private:
    CMainFrame* m_pMainFrame = nullptr;
    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
};

} // namespace velquin
