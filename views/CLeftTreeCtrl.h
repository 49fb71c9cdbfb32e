// The mail folder tree of the navigation pane. It mirrors FolderTreeModel (which sources fill from
// their worker threads) on the UI thread, shows each folder's tri-state check box, turns a click on a
// check box into a model change, and a change of the selected folder into the frame's folder load.
#pragma once

#include "state/FolderTreeModel.h"

#include <functional>
#include <unordered_map>
#include <wx/treectrl.h>

namespace velquin
{

class CLeftTreeCtrl : public wxTreeCtrl
{
public:
    CLeftTreeCtrl(wxWindow* parent, wxWindowID id, FolderTreeModel& model);

    // Builds the folder and check-box pictures; sized for the display scale (32 pixels from 200 %).
    void Initialize(int displayScale = 100);

    // Adds the model's new nodes (expanded, so every folder is visible) and shows every check state.
    void SyncFromModel();
    // Removes every item (the model is emptied by the caller).
    void DeleteAllFolders();

    // Selects the scan root, then the item, so that the item is chosen anew even when it was selected.
    void ReselectCurrentFolder(TreeItem initialFolder);
    // Selects the first item below the scan root in visible order, anew as ReselectCurrentFolder does;
    // false when there is none.
    bool SelectNextAfter(TreeItem scanRoot);
    // The node of a window item; 0 when the item is not mirrored.
    TreeItem NodeOf(const wxTreeItemId& item) const;
    wxTreeItemId ItemOf(TreeItem node) const;

    bool m_bCheckClick = false;
    TreeItem m_hScanRootItem = 0;
    // A folder was chosen by a selection change (not after a check click); the scan root gives 0.
    std::function<void(TreeItem)> m_onFolderChosen;
    // The selection changed: the frame clears the stop request and the reading pane.
    std::function<void()> m_onSelectionChanging;

private:
    void OnStateImageClick(wxTreeEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void ToggleCheckOf(const wxTreeItemId& item);
    // Selects an item the program chose so that it is loaded as a click on it would load it.
    void SelectAnew(const wxTreeItemId& item);
    void ShowChecks();
    void LabelChildren(TreeItem parent);

    FolderTreeModel& m_model;
    wxTreeItemId m_hiddenRoot;
    std::unordered_map<TreeItem, wxTreeItemId> m_items;
    std::unordered_map<void*, TreeItem> m_nodes; // wxTreeItemId's handle -> node
};

} // namespace velquin
