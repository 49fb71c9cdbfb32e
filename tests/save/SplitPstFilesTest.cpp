// The PST split on real files of our writer: with a small size limit a save goes on in Outlook1.pst,
// Outlook2.pst..., an existing part file is passed over untouched, and readpst finds every mail exactly
// once across the parts.
#include "SaveTestFrame.h"
#include "engine/PstSizeLimit.h"
#include "platform/SettingsStore.h"
#include "pst/PstReadBack.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// Every "Subject:" of readpst's mbox output of one PST, counted.
std::map<std::string, int> SubjectsOf(const fs::path& pst, const fs::path& work)
{
    fs::create_directories(work);
    const auto run = RunCommand("readpst -D -r -o " + Quote(work) + " " + Quote(pst));
    EXPECT_EQ(run.status, 0) << run.output;
    std::map<std::string, int> out;
    for (const fs::path& mbox : FilesUnder(work, [](const fs::path& p) { return p.filename() == "mbox"; }))
        for (const std::string& line : Lines(ReadFileText(mbox)))
            if (line.rfind("Subject: ", 0) == 0)
                out[line.substr(9)] += 1;
    return out;
}

} // namespace

TEST(SplitPstFiles, EveryMailOnceAcrossTheParts)
{
    TempDir dir;
    SettingsStore::Instance().SetFiles(dir.Path() / "settings.ini", dir.Path() / "system.ini");
    ASSERT_TRUE(SetPstSizeLimit(1)); // every size test asks for a new part
    ConversionState state;
    RecordingFrame frame;
    state.m_selection.m_nChosenClient = kClientThunderbird;
    state.m_output.m_nOutputType = kOutputPst;
    state.m_output.m_bNewPst = 1;
    state.m_output.m_bAutoSplitPst = 1;
    state.m_output.m_strOutputFolder = (dir.Path() / "out").string();
    fs::create_directories(dir.Path() / "out");

    // Someone's PST named like the first part: it must be passed over and stay as it is.
    const fs::path taken = dir.Path() / "out" / "Outlook1.pst";
    {
        auto store = OpenPstStore(taken, "");
        store->RootFolder()->AddSubfolder("Theirs", "IPF.Note")->SaveMessage(MapiMessage(), 0);
        store->LogOff();
    }
    const std::string takenBytes = ReadFileText(taken);

    std::string mbox;
    for (int i = 0; i < 1200; ++i)
        mbox += MboxMessage("a@example.org", "mail " + std::to_string(i));
    WriteFile(dir.Path() / "Inbox", mbox);
    const TreeItem root = state.m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
    frame.Add(root, "Inbox", (dir.Path() / "Inbox").string());
    frame.tree.SetCheck(root, CheckState::Checked);

    EXPECT_TRUE(RunClientSaveJob(state, frame,
                                 [](CSavetoAll& saver) { saver.Operations().import = ImportHeadersOnly; }));
    EXPECT_TRUE(state.m_outcome.m_saveOutcome.Complete()) << state.m_outcome.m_saveOutcome.strError;
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 1200);
    EXPECT_EQ(ReadFileText(taken), takenBytes);

    const std::map<std::string, size_t> expectParts = {
        {"Outlook.pst", 499}, {"Outlook2.pst", 500}, {"Outlook3.pst", 201}};
    std::map<std::string, int> all;
    for (const auto& [name, count] : expectParts)
    {
        SCOPED_TRACE(name);
        const auto subjects = SubjectsOf(dir.Path() / "out" / name, dir.Path() / ("read-" + name));
        size_t total = 0;
        for (const auto& [subject, n] : subjects)
        {
            all[subject] += n;
            total += size_t(n);
        }
        EXPECT_EQ(total, count);
    }
    EXPECT_EQ(all.size(), 1200u);
    for (const auto& [subject, n] : all)
        EXPECT_EQ(n, 1) << subject;
    EXPECT_FALSE(fs::exists(dir.Path() / "out" / "Outlook4.pst"));
    SettingsStore::Instance().SetFiles({}, {});
}

} // namespace velquin::test::save
