// A window stand-in for engine tests: folders go into a real FolderTreeModel under the state's scan root,
// rows and progress notices are recorded.
#pragma once

#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"
#include "state/IFrameServices.h"

#include <memory>
#include <string>
#include <vector>

namespace velquin::test
{

class RecordingFrame : public IFrameServices
{
public:
    explicit RecordingFrame(ConversionState& state) : m_state(state) {}

    TreeItem AddFolderToTree(const stParentChildRelationShip& folder) override
    {
        return tree.AddFolderToTree(folder, m_state.m_scan.m_hScanRootItem);
    }
    TreeItem AddScanRootItem() override { return 0; }
    void AddLogLine(const std::string& text) override { logLines.push_back(text); }
    void AddLogWarning(const std::string& text) override { warnings.push_back(text); }
    void UpdateProgress() override { ++progressNotices; }
    void AddMailRow(std::unique_ptr<MailItemDetail> item, int index) override
    {
        rowNumbers.push_back(index);
        rows.push_back(std::move(*item));
    }
    void PreviewReady(const PreviewResult&) override {}
    int ShowMessageBox(const std::string&, const std::string&, MessageIcon, bool) override { return 1; }
    void ShowMessageDialog(const std::string&, const std::string&, MessageIcon) override {}
    void JobFinished(JobEnd) override {}

    // Node texts in tree order, children indented by two blanks per level.
    std::vector<std::string> Outline() const
    {
        std::vector<std::string> out;
        for (TreeItem id : tree.Walk())
        {
            int depth = 0;
            for (TreeItem p = tree.GetParent(id); p != 0; p = tree.GetParent(p))
                ++depth;
            out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + tree.GetNode(id)->text);
        }
        return out;
    }

    FolderTreeModel tree;
    std::vector<MailItemDetail> rows;
    std::vector<int> rowNumbers;
    std::vector<std::string> logLines;
    std::vector<std::string> warnings;
    int progressNotices = 0;

private:
    ConversionState& m_state;
};

} // namespace velquin::test
