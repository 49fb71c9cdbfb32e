// The update wizard's download page.
#include "update/ui/CUpdateFinalPage.h"

#include "frame/FormatFileSize.h"
#include "frame/ProductLinks.h"
#include "output/ui/DialogHelpers.h"
#include "res/StringTable.h"
#include "update/ui/CUpdatePropertySheet.h"

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace velquin
{
namespace
{

constexpr int kStopCaption = 185, kStopQuestion = 200;
// The gauge counts in thousandths of the listed size, so files too large for an int still map onto
// the range 0 to 1000.
constexpr int kGaugeRange = 1000; // permille: sizes beyond an int fit

} // namespace

CUpdateFinalPage::CUpdateFinalPage(CUpdatePropertySheet* sheet) : wxWizardPageSimple(sheet), m_pSheet(sheet)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Downloading files...");
    heading->SetFont(wxFontInfo(11).FaceName("Segoe UI").Bold());
    sizer->Add(heading, 0, wxALL, 8);
    m_pStatus = new wxStaticText(this, wxID_ANY, "Please wait process will take few seconds or minutes");
    m_pStatus->SetName("DownloadStatus");
    sizer->Add(m_pStatus, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    m_pProgress = new wxGauge(this, wxID_ANY, kGaugeRange);
    sizer->Add(m_pProgress, 0, wxALL | wxEXPAND, 8);
    auto* elapsed = new wxBoxSizer(wxHORIZONTAL);
    elapsed->Add(new wxStaticText(this, wxID_ANY, "Time elapsed:"), 0, wxRIGHT, 6);
    m_pElapsed = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_pElapsed->SetName("Elapsed");
    elapsed->Add(m_pElapsed, 1);
    sizer->Add(elapsed, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    m_pHint = new wxStaticText(this, wxID_ANY, "Downloading under progress...");
    m_pHint->SetName("DownloadHint");
    sizer->Add(m_pHint, 0, wxALL | wxEXPAND, 8);
    m_strReleasePage = ReadWebLinkSetting("Update");
    m_pReleaseLink =
        MakeLink(this, "Visit upgrade page ", [this] { Desktop().openWebLink(m_strReleasePage); });
    m_pReleaseLink->Hide();
    sizer->Add(m_pReleaseLink, 0, wxLEFT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);
    // The one-shot timer starts the worker from the event loop a moment after the page is shown.
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { StartDownload(); });
}

CUpdateFinalPage::~CUpdateFinalPage()
{
    *m_alive = false;
    m_timer.Stop();
    StopAndJoin();
}

void CUpdateFinalPage::StopAndJoin()
{
    // The flag is set before joining so DownloadUpdate sees it while bytes arrive; join then waits
    // only until the transfer notices, not for the whole file.
    m_bUpdateStopped = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CUpdateFinalPage::OnSetActive()
{
    if (wxWindow* back = m_pSheet->Button(wxID_BACKWARD))
        back->Hide();
    if (wxWindow* next = m_pSheet->Button(wxID_FORWARD))
        next->Disable();
    m_pProgress->SetValue(0);
    // A worker that is still joinable means a download was already started, so coming back to the
    // page never starts a second one.
    if (!m_thread.joinable())
        m_timer.StartOnce(1000);
}

void CUpdateFinalPage::StartDownload()
{
    // The flags are reset before the thread exists, so the worker never sees a stop left over from
    // an earlier run.
    m_bUpdateStopped = false;
    m_bDownloadRunning = true;
    m_start = std::chrono::steady_clock::now();
    std::weak_ptr<bool> alive = m_alive;
    CAutoUpdater& updater = m_pSheet->Updater();
    // The worker holds the sheet's updater by reference; the destructor joins the thread before
    // the page goes away.
    m_thread = std::thread([this, alive, &updater] { RunDownload(updater, alive); });
}

void CUpdateFinalPage::RunDownload(CAutoUpdater& updater, std::weak_ptr<bool> alive)
{
    // The transfer reports on every piece it receives: only a step of the bar is passed on.
    int shownPermille = -1;
    const auto progress = [this, alive, &shownPermille](uint64_t done, uint64_t total)
    {
        // For example, 512 MiB of 2 GiB gives 536870912 * 1000 / 2147483648 = 250. A total of zero
        // gives 0, which avoids dividing by zero.
        const int permille = total ? static_cast<int>(std::min(done, total) * kGaugeRange / total) : 0;
        // Passing on only changed steps limits posts to the UI to about a thousand per download;
        // shownPermille belongs to this worker alone.
        if (permille == shownPermille)
            return;
        shownPermille = permille;
        // Widgets may only be touched on the main thread, so the update is queued there and runs
        // only if the page still exists.
        wxTheApp->CallAfter(
            [this, alive, done, total]
            {
                if (alive.lock())
                    ShowProgress(done, total);
            });
    };
    const DownloadResult result = updater.DownloadUpdate(m_bUpdateStopped, progress);
    // The result travels back the same way; OnDownloadEnded then joins the worker, which has
    // almost returned.
    wxTheApp->CallAfter(
        [this, alive, result]
        {
            if (alive.lock())
                OnDownloadEnded(result);
        });
}

void CUpdateFinalPage::ShowProgress(uint64_t done, uint64_t total)
{
    // Progress that was queued before Cancel or the end arrives is dropped once the running flag
    // is cleared.
    if (!m_bDownloadRunning)
        return;
    const int seconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start).count());
    if (total > 0)
        m_pProgress->SetValue(static_cast<int>(std::min<uint64_t>(done, total) * kGaugeRange / total));
    // The text changes once a second at most, and once more for the last byte.
    if (seconds == m_nShownSeconds && done < total)
        return;
    m_nShownSeconds = seconds;
    char text[160];
    std::snprintf(text, sizeof text, "%d sec (%s of %s copied)", seconds,
                  FormatFileSize(static_cast<int64_t>(done)).c_str(),
                  FormatFileSize(static_cast<int64_t>(total)).c_str());
    m_pElapsed->SetLabel(text);
}

void CUpdateFinalPage::OnDownloadEnded(DownloadResult result)
{
    // After Cancel the thread is already joined and is no longer joinable, so this is skipped.
    if (m_thread.joinable())
        m_thread.join();
    m_ended = true;
    m_result = result;
    // Stopped by Cancel: the wizard is on its way out and has nothing more to say.
    if (!m_bDownloadRunning)
        return;
    m_bDownloadRunning = false;
    CAutoUpdater& updater = m_pSheet->Updater();
    const FinalPageView view = FinalPageFor(result, updater.m_refusal);
    // The folder is opened only for a file this updater actually verified and kept.
    m_bOpenFolder = view.bOpenFolderOnFinish && !updater.m_verifiedFile.empty();
    if (result == DownloadResult::Done)
        m_pProgress->SetValue(kGaugeRange);
    m_pStatus->SetLabel(wxString::FromUTF8(view.strStatus));
    m_pHint->SetLabel(wxString::FromUTF8(view.strHint));
    m_pHint->Wrap(GetClientSize().x - FromDIP(16));
    m_pReleaseLink->Show(view.bReleaseLink && !m_strReleasePage.empty());
    Layout();
    if (wxWindow* cancel = m_pSheet->Button(wxID_CANCEL))
        cancel->Hide();
    if (wxWindow* next = m_pSheet->Button(wxID_FORWARD))
        next->Enable();
    // The message box comes after the page and buttons are updated, so they show the outcome
    // behind it.
    if (view.strBoxText)
        m_pSheet->Frame().ShowMessageBox(std::string(GetResourceString(kStopCaption)), *view.strBoxText,
                                         static_cast<MessageIcon>(view.nBoxIcon), true);
}

void CUpdateFinalPage::OnQueryCancel(wxWizardEvent& event)
{
    // Before the timer fires or after the download has ended, Cancel closes without asking;
    // stopping the timer keeps a pending start from firing.
    if (!m_bDownloadRunning)
    {
        m_timer.Stop();
        return;
    }
    const int answer = m_pSheet->Frame().ShowMessageBox(std::string(GetResourceString(kStopCaption)),
                                                        std::string(GetResourceString(kStopQuestion)),
                                                        MessageIcon::Question, false);
    // Any answer other than 1 keeps the wizard open and the download running.
    if (answer != 1)
    {
        event.Veto();
        return;
    }
    // The flag is cleared before joining, so the OnDownloadEnded the worker still queues returns
    // early without showing a result.
    m_bDownloadRunning = false;
    StopAndJoin(); // the transfer ends at its next progress report; what it wrote is deleted
}

void CUpdateFinalPage::OnFinish()
{
    // parent_path of the verified file is the download folder it was kept in.
    if (m_bOpenFolder)
        Desktop().openFolder(m_pSheet->Updater().m_verifiedFile.parent_path().string());
}

wxString CUpdateFinalPage::StatusText() const
{
    return m_pStatus->GetLabel();
}

wxString CUpdateFinalPage::HintText() const
{
    return m_pHint->GetLabel();
}

} // namespace velquin
