// A window stand-in for the message reader, preview and filter tests: records rows and previews.
#pragma once

#include "state/IFrameServices.h"

#include <memory>
#include <vector>

namespace velquin::test::mime
{

class RecordingFrame : public IFrameServices
{
public:
    TreeItem AddFolderToTree(const stParentChildRelationShip&) override { return 0; }
    TreeItem AddScanRootItem() override { return 0; }
    void AddLogLine(const std::string&) override {}
    void AddLogWarning(const std::string&) override {}
    void UpdateProgress() override { ++progressUpdates; }
    void AddMailRow(std::unique_ptr<MailItemDetail> item, int index) override
    {
        rows.push_back(std::move(item));
        indexes.push_back(index);
    }
    // As the window does: the names the preview found go onto the row here.
    void PreviewReady(const PreviewResult& result) override
    {
        rowNamesAtNotice.push_back(result.pItem ? result.pItem->strAttachmentNames : std::string());
        result.ApplyToRow();
        previews.push_back(result.pItem);
    }
    int ShowMessageBox(const std::string&, const std::string&, MessageIcon, bool) override { return 1; }
    void ShowMessageDialog(const std::string&, const std::string&, MessageIcon) override {}
    void JobFinished(JobEnd) override {}

    std::vector<std::unique_ptr<MailItemDetail>> rows;
    std::vector<int> indexes;
    std::vector<MailItemDetail*> previews;
    std::vector<std::string> rowNamesAtNotice; // the row's names as the worker left them
    int progressUpdates = 0;
};

inline std::filesystem::path MimeFixture(const std::string& name)
{
    return std::filesystem::path(VELQUIN_FIXTURES) / "engine" / "mime" / name;
}

} // namespace velquin::test::mime
