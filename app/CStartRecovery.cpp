// The start dialog.
#include "app/CStartRecovery.h"

#include "app/CMainFrame.h"
#include "app/CSelectFolder.h"
#include "frame/DefaultProfilePath.h"
#include "frame/StartSelection.h"
#include "frame/WindowText.h"
#include "output/ui/DialogHelpers.h"
#include "res/StringTable.h"
#include "scan/ui/CSelectedFilesGridCtrl.h"
#include "state/MailClientTable.h"

#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace velquin
{
namespace
{

// A string-table entry as a std::string; WxText decodes the same text as UTF-8.
std::string Text(int id)
{
    return std::string(GetResourceString(id));
}

wxString WxText(int id)
{
    return wxString::FromUTF8(Text(id));
}

} // namespace

// The constructor lays out the controls, resets the selection in the shared conversion state, and
// then binds the handlers.
CStartRecovery::CStartRecovery(CMainFrame& frame)
    : wxDialog(&frame, wxID_ANY, "Select MBOX", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_frame(frame), m_state(frame.State())
{
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* intro =
        new wxStaticText(this, wxID_ANY,
                         "Select 'Email Client' and the mailbox that is to be converted. If email client "
                         "is already configured, default mailbox will be selected automatically.   ");
    intro->Wrap(FromDIP(560));
    all->Add(intro, 0, wxALL, 10);

    // Two columns, label and control. Column 1 grows, so the client choice and the path box widen
    // with the dialog.
    auto* form = new wxFlexGridSizer(2, 8, 8);
    form->AddGrowableCol(1);
    form->Add(new wxStaticText(this, wxID_ANY, "Email Client"), 0, wxALIGN_CENTER_VERTICAL);
    m_pClientList = new wxChoice(this, 1100);
    // Entries are appended in MailClientList order. SelectClient bounds-checks against the same
    // list, so a choice position is also an index into it.
    for (const MailClientEntry& entry : MailClientList())
        m_pClientList->Append(wxString::FromUTF8(entry.strText));
    form->Add(m_pClientList, 1, wxEXPAND);
    form->Add(new wxStaticText(this, 1017, "File Path"), 0, wxALIGN_CENTER_VERTICAL);
    // The path box is read-only: only the code writes it, and PathText reads it back.
    m_pPathBox = new wxTextCtrl(this, 1002, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    BindEditMenu(m_pPathBox);
    form->Add(m_pPathBox, 1, wxEXPAND);
    all->Add(form, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* commands = new wxBoxSizer(wxHORIZONTAL);
    m_pSelectFile = new wxButton(this, 1004, "Select File");
    m_pSelectIdentity = new wxButton(this, 1000, "Select Identity");
    m_pFindFile = new wxButton(this, 1005, "Find File");
    commands->Add(m_pSelectFile, 0, wxRIGHT, 6);
    commands->Add(m_pSelectIdentity, 0, wxRIGHT, 6);
    commands->Add(m_pFindFile, 0, wxRIGHT, 6);
    all->Add(commands, 0, wxALL, 10);

    m_pGrid = new CSelectedFilesGridCtrl(this, 8000, {WxText(224), WxText(225)});
    m_pGrid->SetMinSize(FromDIP(wxSize(560, 160)));
    all->Add(m_pGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    // The activity indicator and Stop stay hidden until SetSearching(true) swaps them in for
    // Convert.
    m_pSearchAnimation = new wxActivityIndicator(this, 1130);
    m_pSearchAnimation->Hide();
    bottom->Add(m_pSearchAnimation, 0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    m_pStop = new wxButton(this, 1014, "Stop");
    m_pStop->Hide();
    m_pConvert = new wxButton(this, 1006, "Convert");
    m_pConvert->SetBackgroundColour(wxColour(43, 87, 154));
    m_pConvert->SetForegroundColour(*wxWHITE);
    bottom->Add(m_pStop, 0, wxRIGHT, 6);
    bottom->Add(m_pConvert, 0);
    all->Add(bottom, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);
    CentreOnParent();

    // OnInitDialog: no client, no path, nothing listed.
    ClearClientFlags(m_state);
    m_state.m_selection.m_strSelectedPath.clear();
    m_state.m_selection.m_setListedFiles.clear();
    // wxChoice::SetSelection raises no wxEVT_CHOICE, so OnClientChanged does not run here. Entry 0
    // is shown while the chosen client stays kClientNone.
    m_pClientList->SetSelection(0);
    m_nClientIndex = 0;
    m_state.m_selection.m_nChosenClient = kClientNone;

    m_pClientList->Bind(wxEVT_CHOICE,
                        [this](wxCommandEvent&) { SelectClient(m_pClientList->GetSelection()); });
    m_pSelectFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectFile(); });
    m_pSelectIdentity->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectIdentity(); });
    m_pFindFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindFile(); });
    m_pConvert->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConvert(); });
    m_pStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); });
    // Closing goes through OnCloseWindow, which can veto the close while a search runs.
    Bind(wxEVT_CLOSE_WINDOW, &CStartRecovery::OnCloseWindow, this);
    // The dialog comes up over the maximised main window, which may still be on its way to the screen
    // when the dialog is shown: it is raised (and given the focus) once it shows, so the window manager
    // does not leave it behind a window it blocks.
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             event.Skip();
             if (event.IsShown())
                 CallAfter([this] { Raise(); });
         });
    // Routes the frame's search reports to OnFindFilesDone. CSelectFolder takes the handler over
    // while it is open and gives it back through RestoreFindHandler.
    RestoreFindHandler();
}

void CStartRecovery::RestoreFindHandler()
{
    // Replaces whatever handler the frame held. The lambda captures this, so the destructor clears
    // it.
    m_frame.SetFindFilesDoneHandler([this](int found, bool) { OnFindFilesDone(found); });
}

CStartRecovery::~CStartRecovery()
{
    // The search is stopped and joined first, so no report can arrive once the handler is cleared.
    StopAndJoinSearch();
    m_frame.SetFindFilesDoneHandler(nullptr);
}

bool CStartRecovery::IsConvertEnabled() const
{
    // During a search Convert is hidden, so this is false even when the button is enabled.
    return m_pConvert->IsEnabled() && m_pConvert->IsShown();
}

std::string CStartRecovery::PathText() const
{
    return m_pPathBox->GetValue().utf8_string();
}

void CStartRecovery::ShowNoClient()
{
    m_frame.ShowMessageBox(Text(103), Text(244), MessageIcon::Information, true);
}

bool CStartRecovery::ConfirmClearGrid(int captionId, int textId)
{
    // With an empty grid nothing is asked. Answer 1 clears the grid; any other answer returns
    // false and leaves the grid as it was.
    if (m_pGrid->Model().Empty())
        return true;
    if (m_frame.ShowMessageBox(Text(captionId), Text(textId), MessageIcon::Question, false) != 1)
        return false;
    ClearGrid();
    return true;
}

bool CStartRecovery::StartNewChoice(int captionId, int textId)
{
    // The question comes before the client check, so the grid can be cleared and the command then
    // refused because no client is chosen.
    if (!ConfirmClearGrid(captionId, textId))
        return false;
    if (NoClientChosen(m_state.m_selection))
    {
        ShowNoClient();
        return false;
    }
    return true;
}

std::string CStartRecovery::ChooseClientFolder()
{
    // The title names the client or the kind of files it keeps; the chooser opens where the path box
    // points.
    const std::optional<std::string> chosen = Desktop().pickFolder(
        this, WxText(FolderChooserTitleId(m_state.m_selection)), PickerStartFolder(m_pPathBox->GetValue()));
    // A cancelled chooser and an empty choice are treated the same: the path box and the selected
    // path are cleared and the caller gets an empty string.
    if (!chosen || chosen->empty())
    {
        m_pGrid->Relay();
        m_pPathBox->Clear();
        m_state.m_selection.m_strSelectedPath.clear();
        return {};
    }
    return *chosen;
}

// The listed-file set and the grid rows are cleared together, which keeps them in step.
void CStartRecovery::ClearGrid()
{
    m_state.m_selection.m_setListedFiles.clear();
    m_pGrid->RemoveAllRows();
}

void CStartRecovery::SelectClient(int position)
{
    // Out-of-range positions are ignored, including -1 from a choice with nothing selected.
    // OnClientChanged still runs when the same entry is picked again.
    if (position < 0 || position >= static_cast<int>(MailClientList().size()))
        return;
    if (m_pClientList->GetSelection() != position)
        m_pClientList->SetSelection(position);
    OnClientChanged();
}

void CStartRecovery::OnClientChanged()
{
    // m_nClientIndex holds the last accepted entry; a No sets the choice back to it.
    if (!m_pGrid->Model().Empty() &&
        m_frame.ShowMessageBox(Text(243), Text(242), MessageIcon::Question, false) != 1)
    {
        // No: the list entry, the listed files, the path and the flags stay as they were.
        m_pClientList->SetSelection(m_nClientIndex);
        return;
    }
    m_pPathBox->Clear();
    ClearGrid();
    m_pSelectFile->Enable();
    m_pFindFile->Enable();
    // Only reached after a Yes or with an empty grid. The new entry becomes the one a later No
    // falls back to.
    m_nClientIndex = m_pClientList->GetSelection();
    if (m_nClientIndex < 0)
        return;
    // Applies the client for the new position. For clients that keep message files, the file
    // buttons are then disabled, and the default path is looked up.
    ApplyClientPosition(m_state, m_nClientIndex);
    // These clients keep mail in folders of their own: the folder is chosen with Select Identity.
    if (KeepsMessageFiles(m_state.m_selection))
    {
        m_pSelectFile->Disable();
        m_pFindFile->Disable();
    }
    OnDefaultPath();
}

void CStartRecovery::OnDefaultPath()
{
    // DefaultProfilePath gives a path, an empty string or kNoDefaultPath. The path box shows a
    // value only when it is neither of the last two.
    const std::string result = DefaultProfilePath(m_state, UserHomeFolder());
    const bool found = !result.empty() && result != kNoDefaultPath;
    m_pPathBox->SetValue(found ? wxString::FromUTF8(result) : wxString());
    ClearGrid();
    m_state.m_selection.m_bFileChosen = 0;
    // The selected path takes the lookup result as it is, whatever came back.
    m_state.m_selection.m_strSelectedPath = result;
    if (!result.empty())
    {
        // A client with default folders converts its folder; the others convert a list of files.
        m_state.m_selection.m_bUseFileList = HasDefaultProfileLookup(m_state) ? 0 : 1;
        // A client with a default-profile lookup converts the folder (m_bUseFileList 0) and
        // Convert is enabled here. Otherwise file-list mode is set and Convert is disabled at this
        // step.
        m_pConvert->Enable(m_state.m_selection.m_bUseFileList == 0);
        m_pPathBox->SetValue(wxString::FromUTF8(result));
    }
    // Any result other than kNoDefaultPath enables Convert, whatever the earlier steps did.
    if (result != kNoDefaultPath)
        m_pConvert->Enable();
}

void CStartRecovery::OnSelectFile()
{
    if (!StartNewChoice(381, 382))
        return;
    // The flags are set before the picker opens. A cancel resets them and the path, and
    // ApplyChosenFile sets them again so the test driver can call it directly.
    m_state.m_selection.m_bUseFileList = 0;
    m_state.m_selection.m_bFileChosen = 1;
    // The file filter depends on the chosen client.
    const wxString filter = SelectFileFilter(m_state.m_selection);
    const std::optional<std::string> chosen = Desktop().pickFile(
        this, wxFileSelectorPromptStr, filter, wxString(), false, PickerStartFolder(m_pPathBox->GetValue()));
    if (!chosen)
    {
        m_pPathBox->Clear();
        m_state.m_selection.m_strSelectedPath.clear();
        m_state.m_selection.m_bFileChosen = 0;
        return;
    }
    ApplyChosenFile(*chosen);
}

void CStartRecovery::ApplyChosenFile(const std::string& path)
{
    m_state.m_selection.m_bUseFileList = 0;
    m_state.m_selection.m_bFileChosen = 1;
    m_state.m_selection.m_strSelectedPath = path;
    m_pPathBox->SetValue(wxString::FromUTF8(path));
    m_pConvert->Enable();
    // Adds a row for the chosen file to the grid model from the state; Relay then refreshes the
    // grid.
    AddChosenFileRow(m_state, m_pGrid->Model());
    m_pGrid->Relay();
}

void CStartRecovery::OnSelectIdentity()
{
    if (!StartNewChoice(235, 233))
        return;
    // The grid is cleared even when StartNewChoice asked nothing because it was already empty.
    // This also empties the listed-file set.
    ClearGrid();
    const std::string folder = ChooseClientFolder();
    if (!folder.empty())
        ApplyIdentityFolder(folder);
}

void CStartRecovery::ApplyIdentityFolder(const std::string& folder)
{
    m_state.m_selection.m_strSelectedPath = folder;
    m_state.m_selection.m_bUseFileList = 1;
    m_state.m_selection.m_bFileChosen = 0;
    m_pPathBox->SetValue(wxString::FromUTF8(folder));
    m_pConvert->Disable();
    // Convert stays disabled while CSelectFolder is open. Its Convert ends this dialog through
    // EndForScanSelected; its Cancel leaves Convert disabled here.
    if (!HasClientFamily(m_state))
    {
        // No client family: the files of the folder are listed for the user to tick.
        CSelectFolder select(this, m_frame);
        select.ShowModal();
        return;
    }
    // The folder itself is the source.
    m_state.m_selection.m_bUseFileList = 0;
    m_pConvert->Enable();
}

void CStartRecovery::OnFindFile()
{
    if (!StartNewChoice(383, 233))
        return;
    m_state.m_selection.m_bFileChosen = 0;
    // A cancelled chooser yields an empty folder, and StartFolderSearch then returns without doing
    // anything.
    StartFolderSearch(ChooseClientFolder());
}

void CStartRecovery::SetSearching(bool searching)
{
    // Swaps Stop for Convert and disables every selection control, so no new choice or second
    // search can start mid-search. Layout reflows around the shown and hidden widgets.
    m_pStop->Show(searching);
    m_pConvert->Show(!searching);
    for (wxWindow* w : {(wxWindow*)m_pGrid, (wxWindow*)m_pSelectFile, (wxWindow*)m_pSelectIdentity,
                        (wxWindow*)m_pClientList, (wxWindow*)m_pFindFile})
        w->Enable(!searching);
    m_pSearchAnimation->Show(searching);
    if (searching)
        m_pSearchAnimation->Start();
    else
        m_pSearchAnimation->Stop();
    Layout();
}

void CStartRecovery::StartFolderSearch(const std::string& folder)
{
    // Only one search at a time, and an empty folder is ignored.
    if (m_pFindThread || folder.empty())
        return;
    m_state.m_selection.m_strSelectedPath = folder;
    m_state.m_selection.m_bUseFileList = 1;
    m_state.m_selection.m_bFileChosen = 0;
    m_pPathBox->Clear();
    SetSearching(true);
    m_state.m_selection.m_arrFindFiles.clear();
    // The thread collects found files into the shared selection and reports through the frame
    // handler to OnFindFilesDone.
    m_pFindThread = std::make_unique<CFindThread>(m_state.m_selection, m_frame);
    m_pFindThread->m_strFolder = folder;
    m_pFindThread->Start();
}

void CStartRecovery::OnFindFilesDone(int foundFiles)
{
    // A search that a close stopped and joined already reports nothing more.
    if (!m_pFindThread)
        return;
    // The report is the search's last act: its thread is ending, so joining it here is short.
    m_pFindThread->Join();
    m_pFindThread.reset();
    // ListFoundFiles adds grid rows from the found files and returns how many were listed. The
    // message shows that count next to the number found.
    m_nListedFiles = ListFoundFiles(m_state, m_pGrid->Model());
    m_pGrid->Relay();
    SetSearching(false);
    m_frame.ShowMessageBox(Text(227), FindCompleteText(foundFiles, m_nListedFiles), MessageIcon::Information,
                           true);
    // Convert is enabled after every completed search, including one that was stopped.
    m_pConvert->Enable();
}

void CStartRecovery::OnStop()
{
    if (!m_pFindThread)
        return;
    // The search is checked again after the modal question, because its report can arrive and
    // reset it while the box is open. Stop is only requested here; the report does the join.
    if (m_frame.ShowMessageBox(Text(185), Text(226), MessageIcon::Question, false) == 1 && m_pFindThread)
        m_pFindThread->RequestStop(); // the search ends by itself and reports what it found
}

void CStartRecovery::StopAndJoinSearch()
{
    if (!m_pFindThread)
        return;
    m_pFindThread->RequestStop();
    m_pFindThread->Join();
    m_pFindThread.reset();
    // The found list is emptied so partial results of a stopped search don't carry into the next
    // search.
    m_state.m_selection.m_arrFindFiles.clear();
}

void CStartRecovery::OnConvert()
{
    if (!m_state.m_outcome.m_bSaveCompleted)
    {
        // Results of an earlier scan may be unsaved.
        m_state.m_outcome.m_nMsgBoxButton = -1;
        const bool files = !m_pGrid->Model().Empty();
        m_frame.ShowMessageBox(Text(files ? 384 : 297), Text(files ? 385 : 295), MessageIcon::Question,
                               false);
        if (m_state.m_outcome.m_nMsgBoxButton == 2)
            return;
    }
    // ApplyConvert either fixes the selection or names why it refuses; a refusal leaves the dialog
    // open.
    switch (ApplyConvert(m_state, m_nClientIndex, m_pGrid->Model()))
    {
    case ConvertRefusal::NoClient:
        ShowNoClient();
        return;
    case ConvertRefusal::NoMailbox:
        m_frame.ShowMessageBox(Text(240), Text(230), MessageIcon::Error, true);
        return;
    case ConvertRefusal::None:
        break;
    }
    // ConvertResult reports 1 to the main frame, which then starts the scan.
    m_nConvertResult = 1;
    m_state.m_selection.m_setListedFiles.clear();
    m_state.m_outcome.m_bSaveCompleted = 0;
    EndModal(wxID_OK);
}

void CStartRecovery::EndForScanSelected()
{
    // Called from CSelectFolder after its own EndModal, while this dialog's modal loop still runs.
    // It ends with Cancel, so ConvertResult stays -1 and the frame reads ScanSelectedRequested
    // instead.
    m_bScanSelected = true;
    // The close gives the main frame back the client of the conversion chosen before.
    if (m_state.m_selection.m_nEmailClient != -1)
        ApplyClientCode(m_state, m_state.m_selection.m_nEmailClient, false);
    m_state.m_selection.m_setListedFiles.clear();
    EndModal(wxID_CANCEL);
}

void CStartRecovery::OnCloseWindow(wxCloseEvent& event)
{
    if (m_pFindThread)
    {
        // The search uses the dialog until it ends: a close stops it and waits for its thread first. A
        // No keeps the dialog open with the search running.
        if (m_frame.ShowMessageBox(Text(185), Text(226), MessageIcon::Question, false) != 1)
        {
            // The veto keeps the dialog open with the search still running.
            event.Veto();
            return;
        }
        StopAndJoinSearch();
        SetSearching(false);
    }
    // The main frame gets back the client of the conversion chosen before the dialog opened.
    if (m_state.m_selection.m_nEmailClient != -1)
        ApplyClientCode(m_state, m_state.m_selection.m_nEmailClient, false);
    m_state.m_selection.m_setListedFiles.clear();
    // EndModal ends the modal loop of the caller's ShowModal instead of destroying the window.
    EndModal(wxID_CANCEL);
}

} // namespace velquin
