// Saves that meet at one destination: two saves into the same dated folder at once, or a file that takes
// a new PST's name while the PST is written. A new PST never replaces a file it did not make: it takes the
// next free name ("Outlook (2).pst"), its split parts follow that name, and the outcome, the dialog and
// the log say where it went and why; libpff finds each save's mail in its own file.
#include "SaveTestFrame.h"
#include "engine/PstSizeLimit.h"
#include "output/PstNameClaim.h"
#include "platform/SettingsStore.h"
#include "pst/PstReadBack.h"
#include "scan/MailSources.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// The subjects of the items of a PST as libpff lists them, sorted.
std::vector<std::string> PstSubjects(const fs::path& pst)
{
    const CommandResult listed = RunCommand(
        "/usr/bin/python3 " + Quote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/pst_items_by_folder.py") +
        " " + Quote(pst));
    EXPECT_EQ(listed.status, 0) << listed.output;
    std::vector<std::string> subjects;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\tIPM.Note\t") != std::string::npos)
            subjects.push_back(line.substr(line.rfind('\t') + 1));
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

// An mbox of count mails with the subjects prefix0, prefix1...; returns the subjects, sorted.
std::vector<std::string> WriteMailbox(const fs::path& path, const std::string& prefix, int count)
{
    std::string mbox;
    std::vector<std::string> subjects;
    for (int i = 0; i < count; ++i)
    {
        subjects.push_back(prefix + std::to_string(i));
        mbox += MboxMessage("a@example.org", subjects.back());
    }
    WriteFile(path, mbox);
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

// What takes the name Outlook.pst while save A writes its new PST there.
enum class Meanwhile
{
    OtherSave,         // a second save of this program into the same folder, which runs to its end first
    OtherFile,         // another program's file
    OtherFileAtChosen, // another program's file, where A writes a PST the user chose that did not exist yet
};

TEST(SharedDestination, APstNeverReplacesAFileThatTookItsNameMeanwhile)
{
    for (const Meanwhile meanwhile :
         {Meanwhile::OtherSave, Meanwhile::OtherFile, Meanwhile::OtherFileAtChosen})
    {
        SCOPED_TRACE(meanwhile == Meanwhile::OtherSave   ? "another save"
                     : meanwhile == Meanwhile::OtherFile ? "another program's file"
                                                         : "another program's file at the PST chosen");
        TempDir dir;
        const fs::path out = dir / "out";
        fs::create_directories(out);
        const std::vector<std::string> mailsA = WriteMailbox(dir / "in" / "A", "a", 20);
        const std::vector<std::string> mailsB = WriteMailbox(dir / "in" / "B", "b", 3);
        const std::string theirs = "another program's Outlook.pst";

        RecordingFrame frameA, frameB;
        std::unique_ptr<ConversionState> stateB;
        std::atomic<bool> met{false};
        const auto meet = [&]
        {
            if (meanwhile != Meanwhile::OtherSave)
                WriteFile(out / "Outlook.pst", theirs);
            else
            {
                stateB = OneMailboxSave(frameB, kOutputPst, true, out, dir / "in" / "B");
                ASSERT_TRUE(RunClientSaveJob(*stateB, frameB));
            }
        };
        const bool chosen = meanwhile == Meanwhile::OtherFileAtChosen;
        auto stateA =
            OneMailboxSave(frameA, kOutputPst, !chosen, chosen ? out / "Outlook.pst" : out, dir / "in" / "A");
        ASSERT_TRUE(RunClientSaveJob(*stateA, frameA,
                                     [&](CSavetoAll& saver)
                                     {
                                         const auto import = saver.Operations().import;
                                         saver.Operations().import = [&, import](const std::string& message)
                                         {
                                             // A's PST is open and unnamed until its end.
                                             if (!met.exchange(true))
                                                 meet();
                                             return import(message);
                                         };
                                     }));

        const SaveOutcome& a = stateA->m_outcome.m_saveOutcome;
        EXPECT_TRUE(a.Complete()) << a.strError;
        EXPECT_EQ(a.Written(), 20);
        const std::map<std::string, std::string> files = Snapshot(out);
        EXPECT_EQ(files.size(), 2u);
        EXPECT_TRUE(files.count("Outlook.pst") && files.count("Outlook (2).pst"));
        if (meanwhile != Meanwhile::OtherSave)
        {
            EXPECT_EQ(ReadFileText(out / "Outlook.pst"), theirs);
            EXPECT_EQ(PstSubjects(out / "Outlook (2).pst"), mailsA);
            EXPECT_EQ(a.strDestination, (out / "Outlook (2).pst").string());
            ASSERT_EQ(a.arrNotes.size(), 1u);
            EXPECT_NE(a.arrNotes[0].find("a file took that name while this save ran"), std::string::npos)
                << a.arrNotes[0];
            const SaveCompletionText text = DescribeSaveCompletion(*stateA);
            EXPECT_NE(text.strMessage.find((out / "Outlook (2).pst").string()), std::string::npos)
                << text.strMessage;
            ASSERT_FALSE(frameA.log.empty());
            EXPECT_EQ(frameA.log.back(), a.arrNotes[0]);
            continue;
        }
        // The save that started second knew from its start that the name was being written.
        ASSERT_TRUE(stateB);
        const SaveOutcome& b = stateB->m_outcome.m_saveOutcome;
        EXPECT_TRUE(b.Complete()) << b.strError;
        EXPECT_EQ(b.Written(), 3);
        EXPECT_EQ(PstSubjects(out / "Outlook.pst"), mailsA);
        EXPECT_EQ(PstSubjects(out / "Outlook (2).pst"), mailsB);
        EXPECT_EQ(a.strDestination, (out / "Outlook.pst").string());
        EXPECT_TRUE(a.arrNotes.empty());
        EXPECT_EQ(b.strDestination, (out / "Outlook (2).pst").string());
        ASSERT_EQ(b.arrNotes.size(), 1u);
        EXPECT_NE(b.arrNotes[0].find("another save was writing a PST of that name"), std::string::npos)
            << b.arrNotes[0];
        EXPECT_NE(DescribeSaveCompletion(*stateB).strMessage.find(b.arrNotes[0]), std::string::npos);
    }
}

// The parts of a split go on from the name their first file took, so that the parts of two saves into
// one folder never share a series; the first file of an ordinary save keeps the names "Outlook.pst",
// "Outlook1.pst"...
TEST(SharedDestination, SplitPartsAreNamedAfterTheFileTheyContinue)
{
    TempDir dir;
    SettingsStore::Instance().SetFiles(dir / "settings.ini", dir / "system.ini");
    ASSERT_TRUE(SetPstSizeLimit(1)); // the size test at the 500th mail asks for a new part
    const fs::path out = dir / "out";
    fs::create_directories(out);
    WriteMailbox(dir / "in" / "Inbox", "m", 501);
    for (const bool otherSaveWriting : {false, true})
    {
        SCOPED_TRACE(otherSaveWriting ? "another save is writing Outlook.pst" : "the folder is free");
        PstNameClaim other;
        if (otherSaveWriting)
            other = PstNameClaim::First([&](unsigned) { return out / "Outlook.pst"; });
        StoreRecorder recorder;
        recorder.reportedSize = 1 << 20;
        ScopedOpener opener(recorder.Opener());
        RecordingFrame frame;
        auto state = OneMailboxSave(frame, kOutputPst, true, out, dir / "in" / "Inbox");
        state->m_output.m_bAutoSplitPst = 1;
        ASSERT_TRUE(RunClientSaveJob(
            *state, frame, [](CSavetoAll& saver) { saver.Operations().import = ImportHeadersOnly; }));
        EXPECT_TRUE(state->m_outcome.m_saveOutcome.Complete()) << state->m_outcome.m_saveOutcome.strError;
        const std::vector<std::string> expected =
            otherSaveWriting
                ? std::vector<std::string>{(out / "Outlook (2).pst").string(),
                                           (out / "Outlook (2)1.pst").string()}
                : std::vector<std::string>{(out / "Outlook.pst").string(), (out / "Outlook1.pst").string()};
        EXPECT_EQ(recorder.opened, expected);
        EXPECT_EQ(state->m_outcome.m_saveOutcome.strDestination, expected.front());
    }
    SettingsStore::Instance().SetFiles({}, {});
}

} // namespace
} // namespace velquin::test::save
