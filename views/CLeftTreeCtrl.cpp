// The folder tree control.
#include "views/CLeftTreeCtrl.h"

#include "frame/FolderInsertion.h"
#include "frame/WindowText.h"

#include <set>
#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

namespace velquin
{
namespace
{

wxBitmap CheckBoxPicture(wxWindow* window, int size, int flags, bool blank)
{
    wxBitmap bitmap(size, size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (!blank)
        wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(1, 1, size - 2, size - 2), flags);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

CLeftTreeCtrl::CLeftTreeCtrl(wxWindow* parent, wxWindowID id, FolderTreeModel& model)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE),
      m_model(model)
{
    m_hiddenRoot = AddRoot("");
    Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CLeftTreeCtrl::OnStateImageClick, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &CLeftTreeCtrl::OnSelChanged, this);
    Bind(wxEVT_LEFT_DOWN, &CLeftTreeCtrl::OnLeftDown, this);
    // The second click of a quick pair on a check box toggles it again, as a second click would.
    Bind(wxEVT_LEFT_DCLICK, &CLeftTreeCtrl::OnLeftDown, this);
    // The toolkit's tree toggles a check box on the button's release, after the press has selected the
    // row (and started that folder's load): the press toggles it here, and its release goes no further.
    Bind(wxEVT_LEFT_UP,
         [this](wxMouseEvent& event)
         {
             int flags = 0;
             HitTest(event.GetPosition(), flags);
             if (!(flags & wxTREE_HITTEST_ONITEMSTATEICON))
                 event.Skip();
         });
}

void CLeftTreeCtrl::Initialize(int displayScale)
{
    const int size = displayScale >= 200 ? 32 : 16;
    const wxSize art(size, size);

    auto* states = new wxImageList(size, size, true, 4);
    states->Add(CheckBoxPicture(this, size, 0, true));
    states->Add(CheckBoxPicture(this, size, 0, false));
    states->Add(CheckBoxPicture(this, size, wxCONTROL_CHECKED, false));
    states->Add(CheckBoxPicture(this, size, wxCONTROL_UNDETERMINED, false));
    AssignStateImageList(states);

    // Folder pictures by index: Inbox, Outbox, Sent, Trash, Drafts, calendar, contacts, tasks, folder,
    // scan root.
    static const char* const kArt[] = {wxART_GO_DOWN, wxART_GO_UP,     wxART_GO_FORWARD, wxART_DELETE,
                                       wxART_EDIT,    wxART_LIST_VIEW, wxART_HELP_BOOK,  wxART_TICK_MARK,
                                       wxART_FOLDER,  wxART_GO_HOME};
    auto* images = new wxImageList(size, size, true, 10);
    for (const char* id : kArt)
        images->Add(wxArtProvider::GetBitmap(id, wxART_OTHER, art));
    AssignImageList(images);
    SetBackgroundColour(wxColour(255, 255, 250));
}

TreeItem CLeftTreeCtrl::NodeOf(const wxTreeItemId& item) const
{
    auto it = m_nodes.find(item.GetID());
    return it == m_nodes.end() ? 0 : it->second;
}

wxTreeItemId CLeftTreeCtrl::ItemOf(TreeItem node) const
{
    auto it = m_items.find(node);
    return it == m_items.end() ? wxTreeItemId() : it->second;
}

void CLeftTreeCtrl::SyncFromModel()
{
    // Walk gives parents before children, so every parent is mirrored before its folders.
    std::set<TreeItem> grown;
    for (TreeItem id : m_model.Walk(0))
    {
        if (m_items.count(id))
            continue;
        const auto node = m_model.GetNode(id);
        if (!node)
            continue;
        const wxTreeItemId parent = node->parent ? ItemOf(node->parent) : m_hiddenRoot;
        if (!parent.IsOk())
            continue;
        // Placed where the model has it among the siblings shown so far (sorted folders may come in
        // before folders that arrived earlier).
        size_t before = 0;
        for (TreeItem sibling : m_model.GetChildren(node->parent))
        {
            if (sibling == id)
                break;
            if (m_items.count(sibling))
                ++before;
        }
        const wxTreeItemId item =
            InsertItem(parent, before, wxString::FromUTF8(node->text), node->icon, node->icon);
        m_items.emplace(id, item);
        m_nodes.emplace(item.GetID(), id);
        grown.insert(node->parent);
        if (parent != m_hiddenRoot)
            Expand(parent);
    }
    // The scan roots keep their whole text: it names what was scanned.
    grown.erase(0);
    for (TreeItem parent : grown)
        LabelChildren(parent);
    ShowChecks();
}

void CLeftTreeCtrl::LabelChildren(TreeItem parent)
{
    // Files chosen by their whole path would show as long paths that the pane cuts alike: each shows
    // as its name with just enough of its folders to tell it from its siblings.
    const std::vector<TreeItem> children = m_model.GetChildren(parent);
    std::vector<std::string> texts;
    for (TreeItem child : children)
    {
        const auto node = m_model.GetNode(child);
        texts.push_back(node ? node->text : std::string());
    }
    const std::vector<std::string> labels = DistinctPathLabels(texts);
    for (size_t i = 0; i < children.size(); ++i)
        if (const wxTreeItemId item = ItemOf(children[i]); item.IsOk())
            if (const wxString label = wxString::FromUTF8(labels[i]); GetItemText(item) != label)
                SetItemText(item, label);
}

void CLeftTreeCtrl::ShowChecks()
{
    for (const auto& [node, item] : m_items)
        SetItemState(item, static_cast<int>(m_model.GetCheck(node)));
}

void CLeftTreeCtrl::DeleteAllFolders()
{
    DeleteChildren(m_hiddenRoot);
    m_items.clear();
    m_nodes.clear();
    m_hScanRootItem = 0;
}

void CLeftTreeCtrl::OnLeftDown(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (!(flags & wxTREE_HITTEST_ONITEMSTATEICON) || !item.IsOk())
    {
        m_bCheckClick = false;
        event.Skip();
        return;
    }
    // A click on a check box toggles it at once and goes no further: it never selects the row (a
    // selection would load the folder, and a tree without the focus would take the click for that).
    SetFocus();
    ToggleCheckOf(item);
}

void CLeftTreeCtrl::OnStateImageClick(wxTreeEvent& event)
{
    // The toolkit's own notice of a check-box click (the keyboard's, or a click that reached it).
    ToggleCheckOf(event.GetItem());
}

void CLeftTreeCtrl::ToggleCheckOf(const wxTreeItemId& item)
{
    m_bCheckClick = true;
    if (ToggleFolderCheck(m_model, m_hScanRootItem, NodeOf(item)))
        ShowChecks();
}

void CLeftTreeCtrl::OnSelChanged(wxTreeEvent& event)
{
    if (m_onSelectionChanging)
        m_onSelectionChanging();
    // Keyboard moves right after a check click are not acted upon until the next click elsewhere.
    if (m_bCheckClick)
        return;
    const TreeItem node = NodeOf(event.GetItem());
    if (!node || node == m_hScanRootItem)
        return;
    if (m_onFolderChosen)
        m_onFolderChosen(node);
}

void CLeftTreeCtrl::SelectAnew(const wxTreeItemId& item)
{
    // The program's own choice is no keyboard move after a check click, and selecting the scan root
    // first makes the choice a change even when the item was selected already: the toolkit reports no
    // change for an item selected again, and the folder would show nothing.
    m_bCheckClick = false;
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = GetFirstChild(m_hiddenRoot, cookie);
    if (first.IsOk() && first != item)
        SelectItem(first);
    SelectItem(item);
    EnsureVisible(item);
}

void CLeftTreeCtrl::ReselectCurrentFolder(TreeItem initialFolder)
{
    m_bCheckClick = false;
    const wxTreeItemId item = ItemOf(initialFolder);
    if (item.IsOk())
        SelectAnew(item);
}

bool CLeftTreeCtrl::SelectNextAfter(TreeItem scanRoot)
{
    const wxTreeItemId root = ItemOf(scanRoot);
    if (!root.IsOk())
        return false;
    // The root's folders are always expanded, so its first folder follows it in visible order.
    wxTreeItemIdValue cookie;
    wxTreeItemId next = GetFirstChild(root, cookie);
    if (!next.IsOk())
        next = GetNextSibling(root);
    if (!next.IsOk())
        return false;
    SelectAnew(next);
    return true;
}

} // namespace velquin
