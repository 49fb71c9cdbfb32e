// The start dialog "Select MBOX": the user names the mail client and the mailbox to convert (a file, a
// folder, the client's default folder, or the mailbox files a folder search finds), and Convert leaves
// the selection and its resume text in the conversion state. The main frame runs it from Select Mailbox
// and starts the file check and the scan when ConvertResult() is 1.
#pragma once

#include "scan/CFindThread.h"
#include "state/ConversionState.h"

#include <memory>
#include <wx/dialog.h>

class wxChoice;
class wxTextCtrl;
class wxButton;
class wxActivityIndicator;

namespace velquin
{

class CMainFrame;
class CSelectedFilesGridCtrl;

class CStartRecovery : public wxDialog
{
public:
    CStartRecovery(CMainFrame& frame);
    // Stops and joins a search that still runs.
    ~CStartRecovery() override;

    // 1 after a Convert that fixed the selection; -1 when the dialog was closed.
    int ConvertResult() const { return m_nConvertResult; }
    // The file-selection dialog's Convert asked for a scan of the files ticked there.
    bool ScanSelectedRequested() const { return m_bScanSelected; }

    // --- the commands, also reached by the test driver without the desktop's file choosers ---
    // A list entry chosen (asks first when files are listed; a No keeps everything as it was).
    void SelectClient(int position);
    // Select File's work once a file was chosen.
    void ApplyChosenFile(const std::string& path);
    // Select Identity's work once a folder was chosen.
    void ApplyIdentityFolder(const std::string& folder);
    // Find File's work once a folder was chosen: the search runs on its thread while the dialog stays.
    void StartFolderSearch(const std::string& folder);
    void OnConvert();
    // The Stop command of a running search.
    void OnStop();

    int ClientIndex() const { return m_nClientIndex; }
    bool IsSearching() const { return m_pFindThread != nullptr; }
    bool IsConvertEnabled() const;
    std::string PathText() const;
    CSelectedFilesGridCtrl& FileGrid() { return *m_pGrid; }

    // The search reports reach this dialog again (after the file-selection dialog had them).
    void RestoreFindHandler();
    // Used by the file-selection dialog's Convert: the start dialog ends with no result of its own.
    void EndForScanSelected();

private:
    void OnClientChanged();
    void OnDefaultPath();
    void OnSelectFile();
    void OnSelectIdentity();
    void OnFindFile();
    void OnFindFilesDone(int foundFiles);
    void OnCloseWindow(wxCloseEvent& event);
    // Asks the question of a command that would clear the grid; false on No.
    bool ConfirmClearGrid(int captionId, int textId);
    // Asks before the listed rows are dropped and refuses while no client is chosen.
    bool StartNewChoice(int captionId, int textId);
    // The folder chooser of Select Identity and Find File; empty when the user cancelled.
    std::string ChooseClientFolder();
    void ClearGrid();
    void SetSearching(bool searching);
    void ShowNoClient();
    // Stops a running search and waits for its thread.
    void StopAndJoinSearch();

    CMainFrame& m_frame;
    ConversionState& m_state;
    int m_nConvertResult = -1;
    bool m_bScanSelected = false;
    int m_nClientIndex = -1;
    int m_nListedFiles = 0; // rows the last search added

    wxChoice* m_pClientList = nullptr;
    wxTextCtrl* m_pPathBox = nullptr;
    wxButton* m_pSelectFile = nullptr;
    wxButton* m_pSelectIdentity = nullptr;
    wxButton* m_pFindFile = nullptr;
    wxButton* m_pConvert = nullptr;
    wxButton* m_pStop = nullptr;
    wxActivityIndicator* m_pSearchAnimation = nullptr;
    CSelectedFilesGridCtrl* m_pGrid = nullptr;
    std::unique_ptr<CFindThread> m_pFindThread;
};

} // namespace velquin
