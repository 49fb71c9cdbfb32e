// The window stand-in of the saver tests: a folder tree, the log lines and the message boxes; plus a
// store opener over in-memory stores that the test keeps after the saver has closed them, and small
// mailbox builders.
#pragma once

#include "output/CSavetoAll.h"
#include "output/SaveCompletion.h"
#include "platform/CRdoError.h"
#include "scan/CProgressThread.h"
#include "state/FolderTreeModel.h"
#include "state/IFrameServices.h"
#include "state/MailClientTable.h"
#include "support/FileText.h"
#include "support/MemoryMessageStore.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velquin::test::save
{

class RecordingFrame : public IFrameServices
{
public:
    // As the main window inserts scanned folders, when a test scans through the real sources.
    TreeItem AddFolderToTree(const stParentChildRelationShip& folder) override
    {
        if (!state)
            return 0;
        const TreeItem parent = folder.hParent ? folder.hParent : state->m_scan.m_hScanRootItem;
        return state->m_scan.m_hLastInsertedItem = tree.AddFolderToTree(folder, parent);
    }
    TreeItem AddScanRootItem() override
    {
        if (!state)
            return 0;
        stParentChildRelationShip root;
        root.strName = "Root";
        root.strPath = state->m_selection.m_strSelectedPath;
        return state->m_scan.m_hScanRootItem = tree.InsertItem(0, root.strName, 0, root);
    }
    void AddLogLine(const std::string& text) override { log.push_back(text); }
    void AddLogWarning(const std::string& text) override { log.push_back("Warning: " + text); }
    void AddLogItemsLine(const LogItemsRow& row) override
    {
        log.push_back(row.strWhat + " " + row.strPath + (row.strHolds.empty() ? "" : ": " + row.strHolds));
    }
    void UpdateProgress() override {}
    void StepProgress() override {}
    void AddMailRow(std::unique_ptr<MailItemDetail>, int) override {}
    void PreviewReady(const PreviewResult&) override {}
    int ShowMessageBox(const std::string& caption, const std::string&, MessageIcon, bool) override
    {
        boxes.push_back(caption);
        return 1;
    }
    void ShowMessageDialog(const std::string& caption, const std::string&, MessageIcon) override
    {
        boxes.push_back(caption);
    }
    void JobFinished(JobEnd) override {}
    void FindFilesDone(int, bool) override {}
    FolderTreeModel* FolderTree() override { return &tree; }

    // A node with its record; ticked nodes are ticked with their subtree.
    TreeItem Add(TreeItem parent, const std::string& name, const std::string& path, int kind = kFolderMail)
    {
        stParentChildRelationShip record;
        record.strName = name;
        record.strPath = path;
        record.strText = path;
        record.nKind = kind;
        return tree.InsertItem(parent, name, 0, record);
    }

    ConversionState* state = nullptr; // set by tests that scan
    FolderTreeModel tree;
    std::vector<std::string> log;
    std::vector<std::string> boxes;
};

// An in-memory store whose content outlives the saver's handle; one made to fail its completion fails
// as a PST does when the disk is full at the end: the file is gone and the error says why.
class SharedStore : public IMessageStore
{
public:
    explicit SharedStore(std::shared_ptr<MemoryMessageStore> store, bool failLogOff = false)
        : m_store(std::move(store)), m_bFailLogOff(failLogOff)
    {
    }
    IMessageFolder* RootFolder() override { return m_store->RootFolder(); }
    void LogOff() override
    {
        m_store->LogOff();
        if (m_bFailLogOff)
            throw CRdoError(CRdoError::Code::WriteFailed, "LogOff", "No space left on device");
    }
    bool IsLoggedOn() const override { return m_store->IsLoggedOn(); }
    uint64_t FileSize() const override { return m_store->FileSize(); }
    std::filesystem::path FilePath() const override { return m_store->FilePath(); }

private:
    std::shared_ptr<MemoryMessageStore> m_store;
    bool m_bFailLogOff = false;
};

// Opens in-memory stores, keeps each by its path, and fails for the paths it is told to.
struct StoreRecorder
{
    std::map<std::string, std::shared_ptr<MemoryMessageStore>> stores;
    std::vector<std::string> opened; // paths in order
    std::set<std::string> failing;
    std::set<std::string> failingLogOff; // stores that cannot be completed
    uint64_t reportedSize = 0;           // the size every store reports

    StoreOpener Opener()
    {
        return [this](const std::filesystem::path& path, const std::string&) -> std::unique_ptr<IMessageStore>
        {
            opened.push_back(path.string());
            if (failing.count(path.filename().string()))
                throw CRdoError(CRdoError::Code::WriteFailed, "LogonPstStore",
                                "cannot create " + path.string());
            auto store = std::make_shared<MemoryMessageStore>(path);
            store->SetFileSize(reportedSize);
            stores[path.filename().string()] = store;
            return std::make_unique<SharedStore>(store, failingLogOff.count(path.filename().string()) > 0);
        };
    }
};

// Installs an opener for the test's lifetime.
// A source that reads the node kinds it has a function for, with that function: (node, where the items go).
struct FakeItemSource : IMailSource
{
    using Read = std::function<void(const stParentChildRelationShip& node, NodeItemSink& sink)>;
    std::map<int, Read> saves; // by node kind
    bool SavesNodeKind(int kind) const override { return saves.count(kind) != 0; }
    void ReadNodeItems(const stParentChildRelationShip& node, NodeItemSink& sink) override
    {
        saves.at(node.nKind)(node, sink);
    }
};

// Hands sink a contact of that name, as a book's reader does.
inline void YieldContact(NodeItemSink& sink, const std::string& name)
{
    SaveItemContext context{.m_strSubject = name};
    ContactSaveDetails details;
    details.m_strFullName = name;
    ItemSaveRequest request{.m_pContext = &context, .m_pContact = &details, .m_nItemKind = 9};
    sink.Contact(request, {});
}

struct ScopedOpener
{
    explicit ScopedOpener(StoreOpener opener) { SetStoreOpener(std::move(opener)); }
    ~ScopedOpener() { SetStoreOpener({}); }
};

// Items of a store folder found by its path of names ("Inbox/Sub"); nullptr when missing.
inline const MemoryMessageFolder* FindFolder(const MemoryMessageFolder& root, const std::string& path)
{
    const MemoryMessageFolder* folder = &root;
    size_t start = 0;
    while (folder && start <= path.size())
    {
        const size_t slash = path.find('/', start);
        const std::string name =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const MemoryMessageFolder* next = nullptr;
        for (const auto& sub : folder->Subfolders())
            if (sub->Name() == name)
                next = sub.get();
        folder = next;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return folder;
}

inline std::vector<std::string> Subjects(const MemoryMessageFolder* folder)
{
    std::vector<std::string> subjects;
    if (folder)
        for (const auto& [id, item] : folder->Items())
            subjects.push_back(item.Subject());
    return subjects;
}

// One mbox message; the date is an RFC 5322 date.
inline std::string MboxMessage(const std::string& from, const std::string& subject,
                               const std::string& date = "Mon, 04 Mar 2024 10:00:00 +0000",
                               const std::string& body = "Hello there.\n")
{
    return "From " + from + " Mon Mar  4 10:00:00 2024\nFrom: " + from +
           "\nTo: someone@example.org\nSubject: " + subject + "\nDate: " + date + "\nMessage-ID: <" +
           subject + "@example.org>\n\n" + body + "\n";
}

// Every entry under root with what it is and holds, but for the folder except (relative to root), to show
// that nothing there changed.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root,
                                                   const std::filesystem::path& except = {})
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        const fs::path name = fs::relative(it->path(), root);
        if (!except.empty() && name == except)
        {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink())
            entries[name.string()] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            entries[name.string()] = ReadFileText(it->path());
        else
            entries[name.string()] = it->is_directory() ? "folder" : "other";
    }
    return entries;
}

// A mail whose text body lies levels multiparts deep; levels 0 gives one multipart whose boundary never
// occurs, holding the body as its only text.
inline std::string NestedMultipartMessage(int levels, const std::string& body)
{
    std::string mbox = "From ann@example.org Tue Jan  7 10:11:12 2020\nFrom: ann@example.org\n"
                       "Subject: Deep\nMIME-Version: 1.0\n";
    if (levels == 0)
        mbox += "Content-Type: multipart/alternative; boundary=\"never\"\n\n" + body + "\n";
    for (int i = 0; i < levels; ++i)
        mbox += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\n\n--b" +
                std::to_string(i) + "\n";
    if (levels > 0)
        mbox += "Content-Type: text/plain\n\n" + body + "\n";
    for (int i = levels; i-- > 0;)
        mbox += "--b" + std::to_string(i) + "--\n";
    return mbox + "\n";
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Mbox folders under parent, each a file in dir named after its folder with one mail per subject, all
// ticked; returns the folders' tree items in order.
inline std::vector<TreeItem>
AddMboxFolders(RecordingFrame& frame, TreeItem parent, const std::filesystem::path& dir,
               const std::vector<std::pair<std::string, std::vector<std::string>>>& folders)
{
    std::vector<TreeItem> items;
    for (const auto& [name, subjects] : folders)
    {
        std::string mbox;
        for (const std::string& subject : subjects)
            mbox += MboxMessage("a@example.org", subject);
        WriteFile(dir / name, mbox);
        items.push_back(frame.Add(parent, name, (dir / name).string()));
    }
    frame.tree.SetCheck(parent, CheckState::Checked);
    return items;
}

// A fresh state for a save of one mailbox file, shown as the ticked folder "Inbox" (under a folder
// "Mail" when nested) of a Thunderbird scan, as kind into target through the program's own writers.
inline std::unique_ptr<ConversionState> OneMailboxSave(RecordingFrame& frame, int kind, bool newPst,
                                                       const std::filesystem::path& target,
                                                       const std::filesystem::path& mbox, bool nested = false)
{
    auto state = std::make_unique<ConversionState>();
    frame.log.clear();
    frame.tree.Clear();
    state->m_selection.m_nChosenClient = kClientThunderbird;
    state->m_output.m_nOutputType = kind;
    state->m_output.m_bNewPst = newPst;
    state->m_output.m_strOutputFolder = target.string();
    state->m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
    const TreeItem parent =
        nested ? frame.Add(state->m_scan.m_hScanRootItem, "Mail", "") : state->m_scan.m_hScanRootItem;
    frame.Add(parent, "Inbox", mbox.string());
    frame.tree.SetCheck(state->m_scan.m_hScanRootItem, CheckState::Checked);
    return state;
}

// Scans the chosen folder in as client through the worker, as the start dialog's Convert does, ticks
// every node and saves them through the worker as kind into out (a new out/Outlook.pst for a PST) with
// the program's own writers.
inline void ScanAndSave(ConversionState& state, RecordingFrame& frame, int client,
                        const std::filesystem::path& in, const std::filesystem::path& out, int kind)
{
    frame.state = &state;
    state.m_selection.m_nChosenClient = client;
    state.m_selection.m_strSelectedPath = in.string();
    CProgressThread scan(state, frame);
    scan.m_nMode = kModeScan;
    scan.Run();
    frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
    state.m_output.m_nOutputType = kind;
    state.m_output.m_bNewPst = kind == kOutputPst;
    state.m_output.m_strOutputFolder = out.string();
    CProgressThread save(state, frame);
    save.m_nMode = kModeSave;
    save.Run();
}

inline void ScanAndSaveIntoNewPst(ConversionState& state, RecordingFrame& frame, int client,
                                  const std::filesystem::path& in, const std::filesystem::path& out)
{
    ScanAndSave(state, frame, client, in, out, kOutputPst);
}

// The outcome of a save as the completion dialog counts it, then every line of its list: the result, the
// number of items it stands for and the text naming the item and the reason, tab-separated.
inline std::string OutcomeText(const ConversionState& state)
{
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    std::string text = "saved: " + std::to_string(outcome.nSaved) +
                       "\nsaved with repairs: " + std::to_string(outcome.nRepaired) +
                       "\nnot saved: " + std::to_string(outcome.nFailed) +
                       "\nnot supported: " + std::to_string(outcome.nUnsupported) +
                       "\nfiltered: " + std::to_string(outcome.nFiltered) +
                       "\nended early: " + (outcome.bEndedOnError ? outcome.strError : "no") + "\n";
    for (size_t row = 0; row < outcome.arrLines.size(); ++row)
        text += SaveListCell(outcome, row, SaveListColumn::Result) + "\t" +
                SaveListCell(outcome, row, SaveListColumn::Items) + "\t" +
                SaveListCell(outcome, row, SaveListColumn::Text) + "\n";
    return text;
}

// A stand-in for the store's importer: the item gets the message's Subject and From lines only.
inline MapiMessage ImportHeadersOnly(const std::string& message)
{
    if (message.empty())
        throw CRdoError(CRdoError::Code::ImportFailed, "Import", "no message");
    std::istringstream in(message);
    MapiMessage item;
    std::string line;
    while (std::getline(in, line) && !line.empty())
    {
        if (line.rfind("Subject: ", 0) == 0)
            item.Props().SetText(PR_SUBJECT, line.substr(9));
        if (line.rfind("From: ", 0) == 0)
            item.Props().SetText(PR_SENDER_NAME, line.substr(6));
    }
    item.Props().SetText(PR_BODY, "body");
    return item;
}

} // namespace velquin::test::save
