// A window stand-in for the profile tests: records what the reader asks of the frame and keeps the
// folder tree in a real model, placing nodes the way the main frame does.
#pragma once

#include "records/ContactsDetailsData.h"
#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"
#include "state/IFrameServices.h"

#include <string>
#include <vector>

namespace velquin::test
{

class ProfileTestFrame : public IFrameServices
{
public:
    explicit ProfileTestFrame(ConversionState& state) : m_state(state) {}

    TreeItem AddFolderToTree(const stParentChildRelationShip& folder) override
    {
        const TreeItem parent = folder.hParent ? folder.hParent : m_state.m_scan.m_hScanRootItem;
        m_state.m_scan.m_hLastInsertedItem = m_tree.AddFolderToTree(folder, parent);
        return m_state.m_scan.m_hLastInsertedItem;
    }
    TreeItem AddScanRootItem() override
    {
        stParentChildRelationShip root;
        root.strName = "Root";
        m_state.m_scan.m_hScanRootItem =
            m_tree.InsertItem(0, root.strName, FolderTreeModel::kIconFolder, root);
        return m_state.m_scan.m_hScanRootItem;
    }
    void AddLogLine(const std::string& text) override { m_logLines.push_back(text); }
    void AddLogWarning(const std::string& text) override { m_warnings.push_back(text); }
    void AddLogItemsLine(const LogItemsRow& row) override
    {
        m_itemRows.push_back(row.strWhat + " | " + row.strHolds);
    }
    void UpdateProgress() override { ++m_progressCalls; }
    void AddMailRow(std::unique_ptr<MailItemDetail> item, int index) override { m_rows.push_back(*item); }
    void PreviewReady(const PreviewResult&) override {}
    int ShowMessageBox(const std::string& caption, const std::string& text, MessageIcon, bool) override
    {
        m_boxes.push_back(caption + "|" + text);
        return 1;
    }
    void ShowMessageDialog(const std::string& caption, const std::string& text, MessageIcon) override
    {
        m_boxes.push_back(caption + "|" + text);
    }
    void JobFinished(JobEnd) override {}

    // The tree below the scan root, one node a line: two blanks per level, the name, the kind and, for
    // nodes that stand for a folder without a file of their own, "folder".
    std::string TreeText() const { return TreeText(m_state.m_scan.m_hScanRootItem, 0); }

    // Every contacts node loaded as the window loads it, by a fresh Source made on the state each time,
    // loads times over: "name: card card" a line.
    template <class Source>
    std::string ContactNodesText(int loads = 1)
    {
        std::string text;
        for (TreeItem item : m_tree.Walk(m_state.m_scan.m_hScanRootItem))
        {
            const auto node = m_tree.GetNode(item);
            if (node->data.nKind != kFolderContacts)
                continue;
            m_state.m_scan.m_pSelectedFolder = node->data;
            for (int load = 0; load < loads; ++load)
                Source(m_state, *this).LoadFolderItems(item);
            text += node->text + ":";
            for (const ContactsDetailsData& card : m_state.m_views.m_arrContacts)
                text += " " + card.m_strName;
            text += "\n";
        }
        return text;
    }

    ConversionState& m_state;
    FolderTreeModel m_tree;
    std::vector<std::string> m_logLines;
    std::vector<std::string> m_warnings;
    std::vector<std::string> m_itemRows; // "Calendar \"Home\" | Total events: 6"
    std::vector<MailItemDetail> m_rows;
    std::vector<std::string> m_boxes;
    int m_progressCalls = 0;

private:
    std::string TreeText(TreeItem item, int depth) const
    {
        std::string text;
        for (const TreeItem child : m_tree.GetChildren(item))
        {
            const auto node = m_tree.GetNode(child);
            text += std::string(depth * 2, ' ') + node->text + " [" + std::to_string(node->data.nKind) +
                    (node->data.nEmpty ? " folder" : "") + "]\n";
            text += TreeText(child, depth + 1);
        }
        return text;
    }
};

} // namespace velquin::test
