// The file-selection dialog.
#include "app/CSelectFolder.h"

#include "app/CMainFrame.h"
#include "app/CStartRecovery.h"
#include "res/StringTable.h"

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace velquin
{
namespace
{

// Turns a string-table entry into a wxString: the text is copied into a std::string and decoded as
// UTF-8.
wxString WxText(int id)
{
    return wxString::FromUTF8(std::string(GetResourceString(id)));
}

// Formats a time_t as year-month-day hours:minutes in the local time zone. It fills the three time
// columns of a row.
wxString TimeText(time_t seconds)
{
    return wxDateTime(seconds).Format("%Y-%m-%d %H:%M");
}

} // namespace

// The constructor starts the search at once. The search reports through the frame's
// find-files-done handler, so the handler it sets here replaces the start dialog's own until the
// destructor hands it back.
CSelectFolder::CSelectFolder(CStartRecovery* startDialog, CMainFrame& frame)
    : wxDialog(startDialog, wxID_ANY, "Select Files", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pStartDialog(startDialog), m_frame(frame)
{
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, 1017,
                              "Select file(s) and click \"Convert\" button to start conversion process."),
             0, wxALL, 8);
    all->Add(new wxStaticText(this, 1053, "Search Results :"), 0, wxLEFT | wxRIGHT, 8);
    m_pList = new wxListCtrl(this, 1012, wxDefaultPosition, FromDIP(wxSize(560, 260)),
                             wxLC_REPORT | wxBORDER_SUNKEN);
    // Each row gets a checkbox. Its checked and unchecked events drive UpdateButtons, which
    // decides which buttons are enabled.
    m_pList->EnableCheckBoxes(true);
    // These are parallel arrays: string-table ids for the column headers and their widths in DIPs.
    // Both have the five entries that the loop bound expects.
    const int columns[] = {149, 154, 156, 157, 155};
    const int widths[] = {200, 80, 100, 100, 100};
    for (int i = 0; i < 5; ++i)
        m_pList->InsertColumn(i, WxText(columns[i]), wxLIST_FORMAT_LEFT, FromDIP(widths[i]));
    all->Add(m_pList, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pSelectAll = new wxButton(this, 1057, "Select All");
    m_pUnselectAll = new wxButton(this, 1056, "Unselect All");
    m_pConvert = new wxButton(this, 1006, "Convert");
    m_pCancel = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(m_pSelectAll, 0, wxRIGHT, 6);
    buttons->Add(m_pUnselectAll, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(m_pConvert, 0, wxRIGHT, 6);
    buttons->Add(m_pCancel, 0);
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(all);
    CentreOnParent();

    // The three buttons stay disabled until the search has filled the list. Before that
    // UpdateButtons returns at once, because m_bListReady is still false.
    m_pConvert->Disable();
    m_pSelectAll->Disable();
    m_pUnselectAll->Disable();
    m_pSelectAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectAll(true); });
    m_pUnselectAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectAll(false); });
    m_pConvert->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConvert(); });
    m_pCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    // Closing the window takes the same path as Cancel. The event is not skipped, so a No to
    // OnCancel's question leaves the dialog open.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    m_pList->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent&) { UpdateButtons(); });
    m_pList->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent&) { UpdateButtons(); });

    // The search of the chosen folder, on its own thread; its report fills the list.
    ConversionState& state = m_frame.State();
    // Both arrays are emptied so a new search starts clean. OnSearchDone appends to the search
    // results, so entries from an earlier search would shift the rows out of step with them.
    state.m_selection.m_arrFindFiles.clear();
    state.m_selection.m_arrSearchResults.clear();
    // The lambda captures this. That is sound only because the destructor always replaces or
    // clears the handler.
    m_frame.SetFindFilesDoneHandler([this](int, bool) { OnSearchDone(); });
    // The thread works on the shared selection. Its folder is set before Start so it searches the
    // path chosen in the start dialog.
    m_pFindThread = std::make_unique<CFindThread>(state.m_selection, m_frame);
    m_pFindThread->m_strFolder = state.m_selection.m_strSelectedPath;
    m_pFindThread->Start();
}

// The thread is stopped and joined before the members go away. The handler is then given back to
// the start dialog, or cleared, so no later report reaches this object.
CSelectFolder::~CSelectFolder()
{
    if (m_pFindThread)
    {
        m_pFindThread->RequestStop();
        m_pFindThread->Join();
    }
    if (m_pStartDialog)
        m_pStartDialog->RestoreFindHandler();
    else
        m_frame.SetFindFilesDoneHandler(nullptr);
}

// A report that arrives after Cancel has already stopped and released the search is ignored.
void CSelectFolder::OnSearchDone()
{
    if (!m_pFindThread)
        return;
    // The thread is joined before reset, so destroying the unique_ptr never meets a running
    // thread.
    m_pFindThread->Join();
    m_pFindThread.reset();
    ConversionState& state = m_frame.State();
    // Row i of the list stands for element i of the search results.
    for (const FindFiledetails& found : state.m_selection.m_arrFindFiles)
    {
        // Row i and search result i are appended together; OnConvert relies on that pairing. The
        // first field stays empty and the second holds the path.
        state.m_selection.m_arrSearchResults.push_back({std::string(), found.strPath});
        const long row = m_pList->InsertItem(m_pList->GetItemCount(), wxString::FromUTF8(found.strPath));
        m_pList->SetItem(row, 1, wxString::FromUTF8(found.strSize));
        struct stat info
        {
        };
        // If stat fails, the row is still listed; only its three time columns stay blank.
        if (::stat(found.strPath.c_str(), &info) == 0)
        {
            m_pList->SetItem(row, 2, TimeText(info.st_ctime));
            m_pList->SetItem(row, 3, TimeText(info.st_atime));
            m_pList->SetItem(row, 4, TimeText(info.st_mtime));
        }
    }
    // The found list is emptied once it has been copied. The search results are kept until Convert
    // or Cancel.
    state.m_selection.m_arrFindFiles.clear();
    // From here UpdateButtons acts. With zero rows it disables all three buttons: nothing is
    // ticked, and 0 < 0 is false for Select All.
    m_bListReady = true;
    UpdateButtons();
}

// Ticks or unticks every row, then recomputes the buttons once from the final state.
void CSelectFolder::OnSelectAll(bool ticked)
{
    for (long i = 0; i < m_pList->GetItemCount(); ++i)
        m_pList->CheckItem(i, ticked);
    UpdateButtons();
}

void CSelectFolder::UpdateButtons()
{
    if (!m_bListReady)
        return;
    // For example, with 3 rows and 2 ticked, Convert, Unselect All and Select All are all enabled.
    // With all 3 ticked, Select All is disabled because 3 < 3 is false.
    long ticked = 0;
    for (long i = 0; i < m_pList->GetItemCount(); ++i)
        ticked += m_pList->IsItemChecked(i) ? 1 : 0;
    m_pConvert->Enable(ticked > 0);
    m_pUnselectAll->Enable(ticked > 0);
    m_pSelectAll->Enable(ticked < m_pList->GetItemCount());
}

// Copies the ticked search results in row order. The loop runs over the results, and row i is
// taken to match result i.
void CSelectFolder::OnConvert()
{
    ConversionState& state = m_frame.State();
    state.m_selection.m_arrSelectedFiles.clear();
    for (size_t i = 0; i < state.m_selection.m_arrSearchResults.size(); ++i)
        if (m_pList->IsItemChecked(static_cast<long>(i)))
            state.m_selection.m_arrSelectedFiles.push_back(state.m_selection.m_arrSearchResults[i]);
    state.m_selection.m_arrSearchResults.clear();
    state.m_selection.m_bUseFileList = 1;
    state.m_selection.m_bFilesChosen = 1;
    // The modal loop ends first. The start dialog is then asked to end as well, so its ShowModal
    // returns after this one.
    EndModal(wxID_OK);
    // The main frame scans the ticked files once the start dialog is gone.
    if (m_pStartDialog)
        m_pStartDialog->EndForScanSelected();
}

// While the search runs, Cancel asks first. Any answer other than 1 keeps both the dialog and the
// search going.
void CSelectFolder::OnCancel()
{
    if (m_pFindThread)
    {
        // The search cannot be taken up again once stopped.
        if (m_frame.ShowMessageBox(std::string(GetResourceString(147)), std::string(GetResourceString(147)),
                                   MessageIcon::Question, false) != 1)
            return;
        m_pFindThread->RequestStop();
        m_pFindThread->Join();
        m_pFindThread.reset();
    }
    // Rows and both arrays are emptied, so nothing from this dialog reaches the selection. The
    // dialog ends with wxID_OK, like Convert; ApplyIdentityFolder does not read the result.
    m_pList->DeleteAllItems();
    m_frame.State().m_selection.m_arrSearchResults.clear();
    m_frame.State().m_selection.m_arrFindFiles.clear();
    EndModal(wxID_OK);
}

} // namespace velquin
