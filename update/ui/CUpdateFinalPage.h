// The update wizard's download page: the download runs on a thread of its own one second after the page
// opens, shows its progress, and ends with what became of it. Cancel during a download asks first.
#pragma once

#include "update/UpdatePageText.h"

#include <atomic>
#include <memory>
#include <thread>
#include <wx/timer.h>
#include <wx/wizard.h>

class wxGauge;
class wxStaticText;

namespace velquin
{

class CUpdatePropertySheet;
class CAutoUpdater;

class CUpdateFinalPage : public wxWizardPageSimple
{
public:
    explicit CUpdateFinalPage(CUpdatePropertySheet* sheet);
    // Stops a download still running and waits for its thread.
    ~CUpdateFinalPage() override;

    void OnSetActive();
    // Cancel or the close button: allowed at once unless a download runs; then only after Yes.
    void OnQueryCancel(wxWizardEvent& event);
    // Finish: the folder of a download verified in this opening, never the file itself.
    void OnFinish();

    bool DownloadRunning() const { return m_bDownloadRunning; }
    bool Ended() const { return m_ended; }
    DownloadResult Result() const { return m_result; }
    wxString StatusText() const;
    wxString HintText() const;

private:
    void StartDownload();
    // The download thread: the transfer, its progress and its end handed to the UI thread.
    void RunDownload(CAutoUpdater& updater, std::weak_ptr<bool> alive);
    void ShowProgress(uint64_t done, uint64_t total);
    void OnDownloadEnded(DownloadResult result);
    void StopAndJoin();

    CUpdatePropertySheet* m_pSheet;
    wxTimer m_timer;
    std::thread m_thread;
    std::atomic<bool> m_bUpdateStopped{false};
    bool m_bDownloadRunning = false;
    bool m_ended = false;
    bool m_bOpenFolder = false;
    DownloadResult m_result = DownloadResult::Stopped;
    std::chrono::steady_clock::time_point m_start;
    int m_nShownSeconds = -1;
    wxStaticText* m_pStatus = nullptr;      // 1111
    wxStaticText* m_pElapsed = nullptr;     // 1133
    wxStaticText* m_pHint = nullptr;        // 1119
    wxStaticText* m_pReleaseLink = nullptr; // "Visit upgrade page ": the release page of the settings
    std::string m_strReleasePage;
    wxGauge* m_pProgress = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velquin
