// Start-up of the program.
#include "app/CVelquinApp.h"

#include "app/CMainFrame.h"
#include "platform/CRegistry.h"
#include "platform/MemoryTuning.h"
#include "platform/SettingsStore.h"
#include "platform/TempFolders.h"
#include "res/StringTable.h"
#include "store/OutlookProfiles.h"

#include <clocale>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace velquin
{

bool CVelquinApp::OnInit()
{
    TuneAllocatorForMailWork();
    // Dates and times in the views follow the user's locale (DateTimeStyle). Only LC_TIME: the numbers
    // the program writes into files and parses must keep the C locale's decimal point.
    std::setlocale(LC_TIME, "");
    if (!wxApp::OnInit())
        return false;

    // One instance per user. The lock lives in the user's private settings folder (no other user can
    // plant or remove it there), so a second start with the same settings is refused while runs with
    // separate configuration folders (tests) stay apart.
    // Without any private folder the lock is not taken: a lock in a shared folder could be planted by
    // another user to keep the program from starting.
    const std::filesystem::path lockFolder = InstanceLockFolder();
    if (!lockFolder.empty())
        m_pInstanceChecker = std::make_unique<wxSingleInstanceChecker>();
    if (m_pInstanceChecker &&
        (!m_pInstanceChecker->Create(".Velquin-" + wxGetUserId(), lockFolder.string()) ||
         m_pInstanceChecker->IsAnotherRunning()))
    {
        wxMessageBox(wxString::FromUTF8(std::string(GetResourceString(IDS_ALREADY_RUNNING))),
                     "Already running", wxOK | wxICON_WARNING);
        return false;
    }

    // HelpType is taken whatever its stored type; the key is only read here.
    {
        CRegistry key;
        if (key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read))
        {
            uint32_t value = 0;
            if (key.ReadDword("HelpType", value, true))
                m_nHelpType = static_cast<int>(value);
        }
    }
    LoadAppSettings();
    // The savers' sessions log on to the profiles kept in the settings.
    InstallOutlookProfiles();
    if (const wxSize dpi = wxGetDisplayPPI(); dpi.x >= 192)
        m_settings.m_nDisplayScale = 200;
    else if (dpi.x >= 144)
        m_settings.m_nDisplayScale = 150;
    else if (dpi.x >= 120)
        m_settings.m_nDisplayScale = 125;

    m_pMainFrame = new CMainFrame(m_settings);
    SetTopWindow(m_pMainFrame);
    m_pMainFrame->StartUp();
    return true;
}

void CVelquinApp::LoadAppSettings()
{
    CRegistry key;
    if (!key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read))
        return;
    uint32_t value = 0;
    if (key.ReadDword("CalendarView", value))
        m_settings.m_nCalendarView = static_cast<int32_t>(value);
    if (key.ReadDword("AppTheme", value))
        m_settings.m_nAppLook = static_cast<int32_t>(value);
    if (key.ReadDword("ShowInGroup", value))
        m_settings.m_bShowInGroup = value != 0;
    if (m_settings.m_nCalendarView < 0 || m_settings.m_nCalendarView > 3)
        m_settings.m_nCalendarView = 3;
}

int CVelquinApp::OnExit()
{
    // The run's private folder holds extracted mail: it goes with the run.
    TempFolders::Instance().RemoveAll();
    m_pInstanceChecker.reset();
    return wxApp::OnExit();
}

} // namespace velquin
