// The ribbon's customisation sheet ("Options"): a page for the ribbon itself (which categories show a tab,
// whether the ribbon is minimised) and a page for the quick access toolbar (its commands and their
// order). The sheet edits a copy; OK hands it back, Cancel leaves everything as it was. The rules of the
// edits are RibbonCustomization's.
#pragma once

#include "frame/RibbonCustomization.h"

#include <wx/dialog.h>

class wxBookCtrlBase;
class wxCheckBox;
class wxCheckListBox;
class wxListBox;
class wxButton;

namespace velquin
{

class CRibbonCustomizeDialog : public wxDialog
{
public:
    // The sheet's pages, as the Options command and the ribbon's customise request name them.
    enum Page
    {
        kPageRibbon = 0,
        kPageQuickAccess = 1,
    };

    CRibbonCustomizeDialog(wxWindow* parent, const RibbonCustomization& current, int page);

    const RibbonCustomization& Customization() const { return m_custom; }
    int ActivePage() const;

private:
    wxWindow* MakeRibbonPage(wxBookCtrlBase* book);
    wxWindow* MakeQuickAccessPage(wxBookCtrlBase* book);
    // Add >> puts the chosen ribbon command at the toolbar's end; << Remove takes the chosen one off.
    void OnAdd();
    void OnRemove();
    // The toolbar's list drawn from the copy, with the entry at select chosen (none for -1).
    void FillQuickAccess(int select);
    void UpdateButtons();

    RibbonCustomization m_custom;
    wxBookCtrlBase* m_pPages = nullptr;
    wxCheckListBox* m_pCategories = nullptr;
    wxCheckBox* m_pMinimized = nullptr;
    wxListBox* m_pCommands = nullptr;
    wxListBox* m_pQuickAccess = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pRemove = nullptr;
    wxButton* m_pUp = nullptr;
    wxButton* m_pDown = nullptr;
};

} // namespace velquin
