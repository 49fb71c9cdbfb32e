// The ribbon's customisation sheet.
#include "app/CRibbonCustomizeDialog.h"

#include "output/ui/DialogHelpers.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace velquin
{

// The sheet works on its own copy of the customisation; Customization hands it out afterwards.
CRibbonCustomizeDialog::CRibbonCustomizeDialog(wxWindow* parent, const RibbonCustomization& current, int page)
    : wxDialog(parent, wxID_ANY, ResText(60125), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_custom(current)
{
    auto* notebook = new wxNotebook(this, wxID_ANY);
    m_pPages = notebook;
    notebook->AddPage(MakeRibbonPage(notebook), "Customize Ribbon");
    notebook->AddPage(MakeQuickAccessPage(notebook), "Quick Access Toolbar");
    // Any page number other than kPageQuickAccess opens the ribbon page; for example, 5 or -1
    // gives page 0.
    notebook->SetSelection(page == kPageQuickAccess ? kPageQuickAccess : kPageRibbon);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    // Focus starts on OK, so Enter accepts at once.
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->SetFocus();
    // Runs after both pages are built, because it fills m_pQuickAccess and sets the state of the
    // buttons created on the Quick Access page.
    FillQuickAccess(-1);
    CentreOnParent();
}

int CRibbonCustomizeDialog::ActivePage() const
{
    // Pages were added in enum order, so the notebook index equals the Page value.
    return m_pPages->GetSelection();
}

wxWindow* CRibbonCustomizeDialog::MakeRibbonPage(wxBookCtrlBase* book)
{
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Home, where a conversion starts, is not offered: it always shows.
    sizer->Add(new wxStaticText(page, wxID_ANY, "Tabs shown beside Home:"), 0, wxALL, 8);
    m_pCategories = new wxCheckListBox(page, wxID_ANY);
    m_pCategories->SetName("RibbonTabs");
    // Entry i of the check list stands for labels[i]; the handler below maps back by the same
    // index.
    const std::vector<int>& labels = HideableCategories();
    for (size_t i = 0; i < labels.size(); ++i)
    {
        m_pCategories->Append(ResText(labels[i]));
        m_pCategories->Check(static_cast<unsigned>(i), m_custom.IsCategoryShown(labels[i]));
    }
    m_pCategories->Bind(wxEVT_CHECKLISTBOX,
                        [this, &labels](wxCommandEvent& event)
                        {
                            // The event's integer is the toggled item's index. The bounds check
                            // keeps the lookup inside labels.
                            const auto item = static_cast<unsigned>(event.GetInt());
                            if (item < labels.size())
                                m_custom.SetCategoryShown(labels[item], m_pCategories->IsChecked(item));
                        });
    sizer->Add(m_pCategories, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_pMinimized = new wxCheckBox(page, wxID_ANY, "Minimize the Ribbon");
    m_pMinimized->SetValue(m_custom.m_bMinimized);
    m_pMinimized->Bind(wxEVT_CHECKBOX,
                       [this](wxCommandEvent&) { m_custom.m_bMinimized = m_pMinimized->GetValue(); });
    sizer->Add(m_pMinimized, 0, wxALL, 8);
    page->SetSizer(sizer);
    return page;
}

wxWindow* CRibbonCustomizeDialog::MakeQuickAccessPage(wxBookCtrlBase* book)
{
    auto* page = new wxPanel(book);
    const wxSize listSize = FromDIP(wxSize(200, 220));

    auto* from = new wxBoxSizer(wxVERTICAL);
    from->Add(new wxStaticText(page, wxID_ANY, "Choose commands from the ribbon:"), 0, wxBOTTOM, 4);
    m_pCommands = new wxListBox(page, wxID_ANY, wxDefaultPosition, listSize);
    m_pCommands->SetName("RibbonCommands");
    // Row i of the command list matches QuickAccessCandidates()[i]; OnAdd and UpdateButtons rely
    // on this.
    for (const RibbonCommandInfo& info : QuickAccessCandidates())
        m_pCommands->Append(ResText(info.nLabel));
    from->Add(m_pCommands, 1, wxEXPAND);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    m_pAdd = new wxButton(page, wxID_ANY, "Add >>");
    m_pRemove = new wxButton(page, wxID_ANY, "<< Remove");
    middle->AddStretchSpacer();
    middle->Add(m_pAdd, 0, wxEXPAND | wxBOTTOM, 6);
    middle->Add(m_pRemove, 0, wxEXPAND);
    middle->AddStretchSpacer();

    auto* to = new wxBoxSizer(wxVERTICAL);
    to->Add(new wxStaticText(page, wxID_ANY, "Quick Access Toolbar:"), 0, wxBOTTOM, 4);
    m_pQuickAccess = new wxListBox(page, wxID_ANY, wxDefaultPosition, listSize);
    m_pQuickAccess->SetName("QuickAccessList");
    to->Add(m_pQuickAccess, 1, wxEXPAND);

    auto* order = new wxBoxSizer(wxVERTICAL);
    m_pUp = new wxButton(page, wxID_ANY, "Move Up");
    m_pDown = new wxButton(page, wxID_ANY, "Move Down");
    auto* reset = new wxButton(page, wxID_ANY, "Reset");
    order->AddStretchSpacer();
    order->Add(m_pUp, 0, wxEXPAND | wxBOTTOM, 6);
    order->Add(m_pDown, 0, wxEXPAND | wxBOTTOM, 18);
    order->Add(reset, 0, wxEXPAND);
    order->AddStretchSpacer();

    // Moves the selected entry one place by step and redraws with the selection following it. For
    // example, at = 2 with step -1 moves the entry to 1 and selects row 1. Nothing happens with no
    // selection or when the copy refuses the move.
    const auto move = [this](int step)
    {
        const int at = m_pQuickAccess->GetSelection();
        if (at != wxNOT_FOUND && m_custom.MoveQuickAccess(static_cast<size_t>(at), step))
            FillQuickAccess(at + step);
    };
    m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    m_pRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    m_pUp->Bind(wxEVT_BUTTON, [move](wxCommandEvent&) { move(-1); });
    m_pDown->Bind(wxEVT_BUTTON, [move](wxCommandEvent&) { move(1); });
    reset->Bind(wxEVT_BUTTON,
                [this](wxCommandEvent&)
                {
                    // The copy's toolbar is reset, then the list is redrawn with nothing selected.
                    m_custom.ResetQuickAccess();
                    FillQuickAccess(-1);
                });
    // A double click does what the button between the lists does.
    m_pCommands->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnAdd(); });
    m_pQuickAccess->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnRemove(); });
    // Selection changes in either list re-evaluate which buttons are enabled.
    m_pCommands->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_pQuickAccess->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(from, 1, wxEXPAND | wxALL, 8);
    row->Add(middle, 0, wxEXPAND | wxTOP | wxBOTTOM, 8);
    row->Add(to, 1, wxEXPAND | wxALL, 8);
    row->Add(order, 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 8);
    page->SetSizer(row);
    return page;
}

void CRibbonCustomizeDialog::OnAdd()
{
    const int from = m_pCommands->GetSelection();
    // On success, the new last row is selected, because the entry goes at the toolbar's end.
    if (from != wxNOT_FOUND &&
        m_custom.AddQuickAccess(QuickAccessCandidates()[static_cast<size_t>(from)].nCommand))
        FillQuickAccess(static_cast<int>(m_custom.m_arrQuickAccess.size()) - 1);
}

void CRibbonCustomizeDialog::OnRemove()
{
    const int at = m_pQuickAccess->GetSelection();
    if (at != wxNOT_FOUND && m_custom.RemoveQuickAccess(static_cast<size_t>(at)))
        FillQuickAccess(std::min(at, static_cast<int>(m_custom.m_arrQuickAccess.size()) - 1));
}

void CRibbonCustomizeDialog::FillQuickAccess(int select)
{
    // The list is rebuilt from the copy each time, so list rows and the copy's entries always
    // share indexes.
    m_pQuickAccess->Clear();
    for (int command : m_custom.m_arrQuickAccess)
        m_pQuickAccess->Append(ResText(QuickAccessLabel(command)));
    // An out-of-range select, such as -1, leaves no row selected.
    if (select >= 0 && select < static_cast<int>(m_pQuickAccess->GetCount()))
        m_pQuickAccess->SetSelection(select);
    UpdateButtons();
}

void CRibbonCustomizeDialog::UpdateButtons()
{
    const int from = m_pCommands->GetSelection();
    const int at = m_pQuickAccess->GetSelection();
    const int count = static_cast<int>(m_pQuickAccess->GetCount());
    // Add is enabled only when a ribbon command is selected and that command is not already on the
    // toolbar.
    m_pAdd->Enable(from != wxNOT_FOUND &&
                   !m_custom.HasQuickAccess(QuickAccessCandidates()[static_cast<size_t>(from)].nCommand));
    m_pRemove->Enable(at != wxNOT_FOUND);
    // at > 0 also covers wxNOT_FOUND (-1), so Up is off with no selection and on the first row.
    // Down needs a selected row with another row below it.
    m_pUp->Enable(at > 0);
    m_pDown->Enable(at != wxNOT_FOUND && at + 1 < count);
}

} // namespace velquin
