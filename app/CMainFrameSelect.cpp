// The start of every conversion (Select Mailbox, with the resume file Setting.xml and the start dialog),
// the scan of the files ticked in "Select Files", and the end of the run (Exit, the window's close and
// the close-time report).
#include "app/CMainFrame.h"
#include "app/COutlookBar.h"
#include "app/CStartRecovery.h"
#include "frame/CloseReport.h"
#include "frame/InputReadProblems.h"
#include "frame/SettingsXml.h"
#include "platform/CRegistry.h"
#include "platform/FileWrite.h"
#include "platform/SettingsStore.h"
#include "res/StringTable.h"
#include "store/CRdoSession.h"

#include <chrono>
#include <thread>
#include <wx/dialog.h>

namespace velquin
{
namespace
{

std::string Text(int id)
{
    return std::string(GetResourceString(id));
}

// A small file that may have been planted: read only when it is a regular file of sensible size.
std::string ReadWholeFile(const std::filesystem::path& path, bool& opened)
{
    constexpr size_t kMaxBytes = 16u << 20;
    std::string bytes;
    opened = !path.empty() && ReadSmallFile(path, kMaxBytes, bytes) == 0;
    return bytes;
}

} // namespace

std::filesystem::path CMainFrame::ResumeFolder() const
{
    // The program's folder is not the user's to write on this system; the resume file sits with the
    // user's settings unless a folder was given.
    if (!m_state.m_selection.m_strInstallPath.empty())
        return m_state.m_selection.m_strInstallPath;
    return SettingsStore::Instance().PrivateFolder();
}

bool CMainFrame::TakeResumeFile()
{
    const std::filesystem::path folder = ResumeFolder();
    const std::filesystem::path file = SettingsFilePath(folder);
    bool opened = false;
    const std::string bytes = folder.empty() ? std::string() : ReadWholeFile(file, opened);
    bool taken = false;
    if (opened)
    {
        const ResumeSelection selection = ReadSettingsXml(bytes);
        ApplyResumeSelection(m_state, selection);
        taken = selection.Taken();
    }
    // A resume file is used at most once: it goes whether it was taken or not.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return taken;
}

void CMainFrame::StartUp()
{
    // Shown at its restored size first, then maximised: a window maximised before it is first shown
    // leaves the toolkit no size to restore down to.
    Show();
    Maximize();
    CallAfter(
        [alive = m_alive, this]
        {
            if (!*alive)
                return;
            CheckForUpdateAtStart();
            if (*alive)
                OnSelectMailbox();
        });
}

wxWindow* CMainFrame::MessageBoxParent()
{
    // The top-level list holds windows in the order they were made; the last shown modal one is on top.
    const auto ours = [this](wxWindow* window)
    {
        for (wxWindow* w = window; w; w = w->GetParent())
            if (w == this)
                return true;
        return false;
    };
    wxWindow* parent = this;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window);
            dialog && dialog->IsModal() && dialog->IsShown() && ours(dialog))
            parent = dialog;
    return parent;
}

void CMainFrame::OnSelectMailbox()
{
    SelectNavPage(COutlookBar::kPageMail);
    if (!TakeResumeFile() && !RunStartDialog())
        return;
    ScanNewSelection();
}

bool CMainFrame::RunStartDialog()
{
    bool scanSelected = false;
    int result = -1;
    {
        CStartRecovery dialog(*this);
        m_pStartDialog = &dialog;
        dialog.ShowModal();
        m_pStartDialog = nullptr;
        result = dialog.ConvertResult();
        scanSelected = dialog.ScanSelectedRequested();
    }
    if (scanSelected)
    {
        ResetSession();
        ResetViewsForScan();
        OnStartScanSelected();
        return false;
    }
    // Closed without Convert: the session stays as it was.
    return result == 1;
}

void CMainFrame::ScanNewSelection()
{
    m_state.m_outcome.m_bHasItemsToSave = 0;
    m_state.m_scan.m_arrLogDetails.clear();
    ResetSession();
    ResetViewsForScan();
    SwitchView(0);
    SelectNavPage(COutlookBar::kPageMail);
    m_state.m_selection.m_setListedFiles.clear();
    UpdateCommandStates();

    if (RunFileCheck() != 0)
    {
        m_state.m_selection.m_strFileState = "Valid File";
        m_state.m_outcome.m_bHasItemsToSave = 0;
        RunProgressJob(kModeScan);
    }
    else
    {
        m_state.m_selection.m_strFileState = "Invalid File";
        ShowMessageBox(Text(IDS_INVALID_FILE_CAPTION),
                       Text(IDS_INVALID_FILE) + UnreadableFilesText(m_state.m_selection),
                       MessageIcon::Information, true);
        m_state.m_outcome.m_bHasItemsToSave = 0;
    }
    UpdateCommandStates();
}

void CMainFrame::OnStartScanSelected()
{
    if (m_state.m_selection.m_arrSelectedFiles.empty())
        return;
    if (RunFileCheck() != 0)
    {
        m_state.m_outcome.m_bHasItemsToSave = 0;
        RunProgressJob(kModeScan);
    }
    else
        ShowMessageBox(Text(IDS_INVALID_FILE_CAPTION),
                       Text(IDS_INVALID_FILE) + UnreadableFilesText(m_state.m_selection),
                       MessageIcon::Information, true);
    UpdateCommandStates();
}

bool CMainFrame::WriteSettingsFile(const std::string& text)
{
    return velquin::WriteSettingsFile(ResumeFolder(), text);
}

bool CMainFrame::ConfirmExit()
{
    return ShowMessageBox(Text(175), Text(174), MessageIcon::Question, false) == 1;
}

void CMainFrame::OnExit()
{
    if (!ConfirmExit())
        return;
    // The Exit command ends the run without the close-time report.
    m_bExitConfirmed = true;
    m_bReportOnClose = false;
    Close(true);
}

void CMainFrame::ReportOnClose()
{
    CloseReportFacts facts;
    bool opened = false;
    facts.strOsName = OsNameFromOsRelease(ReadWholeFile("/etc/os-release", opened));
    // Our store stands in for a 64-bit Outlook.
    facts.strOutlookVersion = kRdoOutlookVersion;
    facts.strOutlookBits = "64";
    CRegistry key;
    if (key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read))
        key.ReadString("ProductName", facts.strProductName);
    key.Close();
    m_strFeedbackUrl = BuildCloseReport(kFeedbackUrlTemplate, facts, m_state);
    // The key is made when it is missing (no installer made it here); a settings file that cannot be
    // written keeps nothing, as a key that cannot be opened would.
    if (key.Create(RegRoot::LocalMachine, kProductKey))
        key.WriteString("UninstallURL", m_strFeedbackUrl);
}

} // namespace velquin
