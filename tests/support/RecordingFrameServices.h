// A stand-in for the main window in tests without a display: it records every call a worker makes, in
// order and from any thread, keeps the inserted folders in a real FolderTreeModel, and answers message
// boxes from a queue. Hooks let a test act at a given call (press Stop during a job, for instance).
#pragma once

#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"
#include "state/IFrameServices.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velquin::test
{

inline const char* JobEndName(JobEnd end)
{
    switch (end)
    {
    case JobEnd::ScanFinished:
        return "ScanFinished";
    case JobEnd::Stopped:
        return "Stopped";
    case JobEnd::SaveCompleted:
        return "SaveCompleted";
    case JobEnd::FolderLoaded:
        return "FolderLoaded";
    }
    return "?";
}

class RecordingFrameServices : public IFrameServices
{
public:
    // The state is where the real window keeps the scan root and the progress texts; the recorder reads
    // and writes the same fields.
    explicit RecordingFrameServices(ConversionState& state) : m_state(state) {}

    // Every call as one line: "AddScanRootItem", "AddFolderToTree Inbox", "AddLogLine /m/Inbox",
    // "UpdateProgress 2|folder|item", "StepProgress", "AddMailRow 3 subject", "PreviewReady",
    // "MessageBox caption|text", "MessageDialog caption|text", "JobFinished ScanFinished",
    // "FindFilesDone 2 0".
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // The calls that start with prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& call : Calls())
            if (call.rfind(prefix, 0) == 0)
                out.push_back(call);
        return out;
    }

    FolderTreeModel& Tree() { return m_tree; }
    FolderTreeModel* FolderTree() override { return &m_tree; }
    std::vector<std::unique_ptr<MailItemDetail>>& MailRows() { return m_rows; }

    // Answers of the next message boxes, in order; 1 (Yes) once the queue is empty.
    void QueueAnswer(int answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
    }
    // Runs after each recorded call (outside the recorder's lock), with the call's line.
    void SetHook(std::function<void(const std::string&)> hook) { m_hook = std::move(hook); }

    TreeItem AddFolderToTree(const stParentChildRelationShip& folder) override
    {
        Record("AddFolderToTree " + folder.strName);
        // As the window does: under the parent the record names, else under the scan root.
        return m_tree.AddFolderToTree(folder,
                                      folder.hParent ? folder.hParent : m_state.m_scan.m_hScanRootItem);
    }
    TreeItem AddScanRootItem() override
    {
        stParentChildRelationShip root;
        root.strName = "Root";
        root.strPath = m_state.m_selection.m_strSelectedPath;
        m_state.m_scan.m_hScanRootItem =
            m_tree.InsertItem(0, root.strName, FolderTreeModel::kIconFolder, root);
        Record("AddScanRootItem");
        return m_state.m_scan.m_hScanRootItem;
    }
    void AddLogLine(const std::string& text) override { Record("AddLogLine " + text); }
    void AddLogWarning(const std::string& text) override { Record("AddLogWarning " + text); }
    void UpdateProgress() override
    {
        Record("UpdateProgress " + std::to_string(m_state.m_job.m_nProgressPhase) + "|" +
               m_state.m_job.m_strProgressFolder + "|" + m_state.m_job.m_strProgressItem);
    }
    void StepProgress() override { Record("StepProgress"); }
    void AddMailRow(std::unique_ptr<MailItemDetail> item, int index) override
    {
        const std::string line = "AddMailRow " + std::to_string(index) + " " + item->strSubject;
        {
            std::lock_guard lock(m_mutex);
            m_rows.push_back(std::move(item));
        }
        Record(line);
    }
    // As the window does: the preview's attachment names go onto the row.
    void PreviewReady(const PreviewResult& result) override
    {
        result.ApplyToRow();
        Record("PreviewReady");
    }
    int ShowMessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                       bool singleButton) override
    {
        int answer = 1;
        {
            std::lock_guard lock(m_mutex);
            if (!m_answers.empty())
            {
                answer = m_answers.front();
                m_answers.pop_front();
            }
        }
        m_state.m_outcome.m_nMsgBoxResult = answer;
        Record("MessageBox " + caption + "|" + text);
        return answer;
    }
    void ShowMessageDialog(const std::string& caption, const std::string& text, MessageIcon icon) override
    {
        Record("MessageDialog " + caption + "|" + text);
    }
    void JobFinished(JobEnd end) override { Record(std::string("JobFinished ") + JobEndName(end)); }
    void FindFilesDone(int foundFiles, bool alreadyListed) override
    {
        Record("FindFilesDone " + std::to_string(foundFiles) + " " + (alreadyListed ? "1" : "0"));
    }

private:
    void Record(const std::string& line)
    {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(line);
        }
        if (m_hook)
            m_hook(line);
    }

    ConversionState& m_state;
    FolderTreeModel m_tree;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::deque<int> m_answers;
    std::vector<std::unique_ptr<MailItemDetail>> m_rows;
    std::function<void(const std::string&)> m_hook;
};

} // namespace velquin::test
