// The save job of the worker.
#include "output/SaveJob.h"

#include "output/CSavetoAll.h"
#include "output/SaveThreads.h"
#include "platform/CRdoError.h"
#include "platform/FileWrite.h"
#include "pst/PstFileNames.h"
#include "pst/PstProbe.h"
#include "res/StringTable.h"
#include "state/MailClientTable.h"

#include <memory>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

void EndWithError(ConversionState& state, const std::string& error)
{
    state.m_outcome.m_saveOutcome.EndOnError(error);
}

void LogOutcome(ConversionState& state, IFrameServices& frame)
{
    // Every line: the log is where the user reads what became of each item that was not simply saved.
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    for (const SaveOutcomeLine& line : outcome.arrLines)
        frame.AddLogLine(SaveOutcomeLogLine(line));
    for (const std::string& note : outcome.arrNotes)
        frame.AddLogLine(note);
    if (outcome.bEndedOnError)
        frame.AddLogLine("Save ended: " + outcome.strError);
    if (outcome.bEndedOnError && !outcome.bStopped && outcome.nNotReached > 0)
        frame.AddLogLine("Save ended early: " + std::to_string(outcome.nNotReached) +
                         " items were not reached");
    if (outcome.bStopped)
        frame.AddLogLine("Save stopped by the user: " + std::to_string(outcome.nNotReached) +
                         " items were not reached");
}

// A store that the session of a profile logon owns, lent to the saver for one save: the saver's LogOff
// completes it, and the session's own LogOff afterwards does nothing more.
class LentStore : public IMessageStore
{
public:
    explicit LentStore(std::shared_ptr<IMessageStore> store) : m_store(std::move(store)) {}
    IMessageFolder* RootFolder() override { return m_store->RootFolder(); }
    void LogOff() override { m_store->LogOff(); }
    bool IsLoggedOn() const override { return m_store->IsLoggedOn(); }
    uint64_t FileSize() const override { return m_store->FileSize(); }
    fs::path FilePath() const override { return m_store->FilePath(); }
    std::shared_ptr<const IMessageEncoder> MessageEncoder() override { return m_store->MessageEncoder(); }

private:
    std::shared_ptr<IMessageStore> m_store;
};

// The store save of one saver into an open store: saved into, then completed.
void SaveIntoStore(ConversionState& state, CSavetoAll& saver, std::unique_ptr<IMessageStore> store)
{
    const fs::path target = store ? store->FilePath() : fs::path(state.m_output.m_strTargetPst);
    if (!saver.TakeStore(std::move(store)))
    {
        EndWithError(state, "the PST " + target.string() + " could not be opened");
        return;
    }
    saver.SaveToStore();
    saver.CloseStore();
}

// The store save of one saver into the target PST: opened (or created), saved into, completed.
void SaveIntoPst(ConversionState& state, CSavetoAll& saver, const fs::path& target)
{
    // A new PST is a new file: it takes the first name of its series that no file and no other save of
    // this process holds, and it never adds to or replaces what stands under target.
    fs::path path = target;
    if (state.m_output.m_bNewPst)
    {
        path =
            saver.HoldPstName(PstNameClaim::First([&](unsigned n) { return AlternativePstName(target, n); }));
        state.m_output.m_strTargetPst = path.string();
        state.m_outcome.m_saveOutcome.strDestination = path.string();
    }
    std::unique_ptr<IMessageStore> store;
    try
    {
        // Only a PST the user chose to add to is followed through a link at its name; a new PST's name
        // is taken as it stands.
        store = GetStoreOpener()(state.m_output.m_bNewPst ? path : ResolveChosenPst(path),
                                 state.m_output.m_strPstPassword);
    }
    catch (const CRdoError& e)
    {
        // The password is never part of the text: the store's errors name the file only.
        EndWithError(state, "the PST " + path.string() + " could not be opened: " + e.what());
        return;
    }
    SaveIntoStore(state, saver, std::move(store));
}

// The save into the default store of the Microsoft 365 profile chosen at login. False when the profile
// is not a Microsoft 365 one: the user has been told, and the save ends without an end notice.
bool SaveIntoOffice365Profile(ConversionState& state, IFrameServices& frame, CSavetoAll& saver)
{
    CRdoSession& session = saver.RdoSession();
    session = LoadRedemption(kRdoSessionClassId);
    CRdoStore store;
    try
    {
        session.Logon(state.m_output.m_strM365Profile);
        store = session.GetStores().GetDefaultStore();
    }
    catch (const CRdoError& e)
    {
        EndWithError(state, "the profile \"" + state.m_output.m_strM365Profile +
                                "\" could not be opened: " + e.what());
        session = CRdoSession();
        return true;
    }
    if (!saver.IsOffice365Profile())
    {
        frame.ShowMessageDialog(std::string(GetResourceString(IDS_INVALID_PROFILE_CAPTION)),
                                std::string(GetResourceString(IDS_INVALID_PROFILE)), MessageIcon::Error);
        session = CRdoSession(); // released without a logoff, leaving the store as it was
        return false;
    }
    state.m_output.m_strTargetPst = store.GetFilePath().string();
    SaveIntoStore(state, saver, std::make_unique<LentStore>(store.Backing()));
    try
    {
        session.Logoff();
    }
    catch (const CRdoError& e)
    {
        EndWithError(state, "the profile \"" + state.m_output.m_strM365Profile +
                                "\" could not be completed: " + e.what());
    }
    session = CRdoSession();
    return true;
}

} // namespace

bool RunSaveJob(ConversionState& state, IFrameServices& frame, IMailSource* source,
                const std::function<void(CSavetoAll&)>& prepare)
{
    state.m_outcome.m_saveOutcome = SaveOutcome();
    state.m_output.m_nPstIndex = 0;
    // A PST past the file-size limit must fail as on a full disk, not end the program unannounced.
    IgnoreFileSizeSignal();
    FolderTreeModel* tree = frame.FolderTree();
    if (!tree || tree->GetCheck(state.m_scan.m_hScanRootItem) == CheckState::Unchecked)
        return true; // nothing ticked: nothing to save

    fs::path target = state.m_output.m_strOutputFolder;
    if (state.m_output.m_bNewPst)
        target /= "Outlook.pst";
    state.m_output.m_strTargetPst = target.string();
    state.m_output.m_arrSaveFolders.clear();

    if (state.m_output.m_nSaveThreads == 0)
        state.m_output.m_nSaveThreads = ReadSaveThreadsSetting();
    CSavetoAll saver(state, frame, *tree);
    saver.SetSource(source);
    if (prepare)
        prepare(saver);
    if (!state.m_job.m_bStopProcess)
        state.m_output.m_arrSaveFolders = FoldersToSave(state, *tree);

    SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    outcome.strDestination =
        state.m_output.m_nOutputType == kOutputPst ? target.string()
        : state.m_output.m_nOutputType == kOutputOffice365
            ? "the Microsoft 365 mailbox of the profile \"" + state.m_output.m_strM365Profile + "\""
            : state.m_output.m_strOutputFolder;
    switch (state.m_output.m_nOutputType)
    {
    case kOutputPst:
        SaveIntoPst(state, saver, target);
        break;
    case kOutputOffice365:
        if (!SaveIntoOffice365Profile(state, frame, saver))
            return false;
        break;
    case kOutputEml:
    case kOutputMsg:
    case kOutputRtf:
    case kOutputHtml:
    case kOutputPdf:
        saver.SaveAsFiles();
        break;
    default:
        EndWithError(state, "no output kind was chosen");
        break;
    }
    LogOutcome(state, frame);
    return true;
}

} // namespace velquin
