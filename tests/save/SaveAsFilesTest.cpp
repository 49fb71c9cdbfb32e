// The file save through the save job with a stand-in writer: output names, the folder tree under the
// output folder with every part made safe, and no file left for a mail that failed.
#include "SaveTestFrame.h"
#include "platform/AtomicFile.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// The two ways the file save hands an item to its writer: the item's bytes, written unnamed and named
// once whole (the program's own writers), or a path reserved first (the PDF writer).
enum class Road
{
    Render,
    SaveAs,
};
const Road kRoads[] = {Road::Render, Road::SaveAs};

const char* RoadName(Road road)
{
    return road == Road::Render ? "render" : "saveAs";
}

// Binds bytesOf (the file's bytes for an item; may throw) as the saver's writer on road.
void BindWriter(CSavetoAll& saver, Road road, std::function<std::string(const MapiMessage& item)> bytesOf)
{
    if (road == Road::Render)
    {
        saver.Operations().saveAs = nullptr;
        saver.Operations().render = [bytesOf](const MapiMessage& item, const std::string&, int, ByteSink& out)
        { out.Write(bytesOf(item)); };
        return;
    }
    saver.Operations().render = nullptr;
    saver.Operations().saveAs = [bytesOf](const MapiMessage& item, const std::string&, const fs::path& path,
                                          int) { CommitFileAtomically(path, bytesOf(item), "SaveAs"); };
}

class SaveAsFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state.m_selection.m_nChosenClient = kClientThunderbird;
        state.m_output.m_nOutputType = kOutputEml;
        state.m_output.m_strOutputFolder = (dir / "out").string();
        fs::create_directories(dir / "out");
        root = state.m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
    }

    // The stand-in writer puts the subject into the file and fails for the subject "unwritable".
    bool Run(Road road = Road::Render)
    {
        return RunClientSaveJob(state, frame,
                                [road](CSavetoAll& saver)
                                {
                                    saver.Operations().import = ImportHeadersOnly;
                                    BindWriter(saver, road,
                                               [](const MapiMessage& item)
                                               {
                                                   if (item.Subject() == "unwritable")
                                                       throw CRdoError(CRdoError::Code::WriteFailed, "SaveAs",
                                                                       "disk full");
                                                   return item.Subject();
                                               });
                                });
    }

    // Every file below the output folder, as relative paths.
    std::set<std::string> OutputFiles() const
    {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir / "out"))
            if (entry.is_regular_file())
                files.insert(fs::relative(entry.path(), dir / "out").string());
        return files;
    }

    TempDir dir;
    ConversionState state;
    RecordingFrame frame;
    TreeItem root = 0;
};

// Names come from subjects: repeated subjects are numbered, an empty one is "unknown", unsafe characters
// become "_"; a mail that could not be written leaves no file and is counted.
TEST_F(SaveAsFilesTest, NamesFilesAfterSubjectsAndLeavesNothingForFailures)
{
    WriteFile(dir / "Inbox", MboxMessage("a@example.org", "Report") + MboxMessage("a@example.org", "Report") +
                                 MboxMessage("a@example.org", "") +
                                 MboxMessage("a@example.org", "Re: a/b, c?") +
                                 MboxMessage("a@example.org", "unwritable"));
    frame.Add(root, "Inbox", (dir / "Inbox").string());
    // A file of another program already holds the first name: it is skipped, never replaced.
    fs::create_directories(dir / "out" / "Inbox");
    WriteFile(dir / "out" / "Inbox" / "Report.eml", "not ours");

    for (Road road : kRoads)
    {
        for (const auto& entry : fs::directory_iterator(dir / "out" / "Inbox"))
            if (entry.path().filename() != "Report.eml")
                fs::remove(entry.path());
        state.m_outcome.m_saveOutcome = {};
        frame.tree.SetCheck(root, CheckState::Checked);

        EXPECT_TRUE(Run(road));

        EXPECT_EQ(OutputFiles(),
                  (std::set<std::string>{"Inbox/Report.eml", "Inbox/Report1.eml", "Inbox/Report2.eml",
                                         "Inbox/unknown.eml", "Inbox/Re_ a_b_ c_.eml"}))
            << RoadName(road);
        EXPECT_EQ(ReadFileText(dir / "out" / "Inbox" / "Report.eml"), "not ours") << RoadName(road);
        EXPECT_EQ(ReadFileText(dir / "out" / "Inbox" / "Report2.eml"), "Report") << RoadName(road);
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 4) << RoadName(road);
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nFailed, 1) << RoadName(road);
        const std::vector<std::string> failures = state.m_outcome.m_saveOutcome.Lines(ItemFate::Failed);
        ASSERT_EQ(failures.size(), 1u) << RoadName(road);
        EXPECT_NE(failures[0].find("disk full"), std::string::npos) << RoadName(road);
    }
}

// Output folders repeat the tree below the scan root; tree texts that are path syntax ("..", "a/b") stay
// single folders inside the output folder. Chosen files give one top-level folder per file. Calendar,
// contacts and tasks folders write nothing and lose their ticks like the rest.
TEST_F(SaveAsFilesTest, OutputFoldersRepeatTheTreeAndStayInsideTheOutputFolder)
{
    WriteFile(dir / "m1", MboxMessage("a@example.org", "deep"));
    WriteFile(dir / "m2", MboxMessage("a@example.org", "escape"));
    const TreeItem inbox = frame.Add(root, "Inbox", (dir / "m0").string());
    frame.Add(inbox, "a/b", (dir / "m1").string());
    const TreeItem dots = frame.Add(root, "..", (dir / "m2").string());
    const TreeItem calendar = frame.Add(root, "Calendar", "cal.sqlite", kFolderCalendar);
    frame.tree.SetCheck(root, CheckState::Checked);

    EXPECT_TRUE(Run());

    EXPECT_EQ(OutputFiles(), (std::set<std::string>{"Inbox/a_b/deep.eml", "_/escape.eml"}));
    EXPECT_FALSE(fs::exists(dir / "escape.eml"));
    for (TreeItem item : {inbox, dots, calendar})
        EXPECT_EQ(frame.tree.GetCheck(item), CheckState::Unchecked);

    // Chosen files: the folder is named after the file.
    frame.tree.Clear();
    root = state.m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
    WriteFile(dir / "Work.mbox", MboxMessage("a@example.org", "chosen"));
    frame.Add(root, (dir / "Work.mbox").string(), (dir / "Work.mbox").string());
    frame.tree.SetCheck(root, CheckState::Checked);
    state.m_selection.m_bUseFileList = 1;
    EXPECT_TRUE(Run());
    EXPECT_TRUE(fs::exists(dir / "out" / "Work.mbox" / "chosen.eml"));
}

// A message that cannot be read is counted as failed and gives no "unknown" file.
TEST_F(SaveAsFilesTest, UnreadableMessageGivesNoFile)
{
    WriteFile(dir / "Inbox", MboxMessage("a@example.org", "fine") + MboxMessage("a@example.org", "gone"));
    frame.Add(root, "Inbox", (dir / "Inbox").string());
    frame.tree.SetCheck(root, CheckState::Checked);
    EXPECT_TRUE(RunClientSaveJob(
        state, frame,
        [](CSavetoAll& saver)
        {
            auto extract = saver.Operations().extract;
            saver.Operations().extract =
                [extract](const std::string& file, int64_t start, int64_t length, std::string& message)
            { return start == 0 ? extract(file, start, length, message) : std::string("unreadable"); };
            saver.Operations().import = ImportHeadersOnly;
            saver.Operations().saveAs = [](const MapiMessage& item, const std::string&, const fs::path& path,
                                           int) { std::ofstream(path) << item.Subject(); };
        }));
    EXPECT_EQ(OutputFiles(), (std::set<std::string>{"Inbox/fine.eml"}));
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nFailed, 1);
    EXPECT_FALSE(state.m_outcome.m_saveOutcome.Complete());
}

// A stop request between mails ends the save: the folders not reached keep their ticks.
TEST_F(SaveAsFilesTest, StopKeepsTheTicksOfFoldersNotReached)
{
    const auto folders = AddMboxFolders(frame, root, dir.Path(), {{"A", {"a1", "a2"}}, {"B", {"b1"}}});
    const TreeItem a = folders[0], b = folders[1];
    EXPECT_TRUE(RunClientSaveJob(
        state, frame,
        [this](CSavetoAll& saver)
        {
            saver.Operations().import = [this](const std::string& message)
            {
                state.m_job.m_bStopProcess = true; // the user stops during the first mail
                return ImportHeadersOnly(message);
            };
            saver.Operations().saveAs = [](const MapiMessage& item, const std::string&, const fs::path& path,
                                           int) { std::ofstream(path) << item.Subject(); };
        }));
    EXPECT_EQ(OutputFiles(), (std::set<std::string>{"A/a1.eml"}));
    EXPECT_EQ(frame.tree.GetCheck(b), CheckState::Checked);
    EXPECT_EQ(frame.tree.GetCheck(a), CheckState::Unchecked);
}

// Many mails on four writer threads, through both roads: every mail gets exactly one file with its own
// content, names are chosen in mail order (the n-th "dup" is dup<n>), and failures are counted and
// logged in mail order, a write failure before a mail that could not be read.
TEST_F(SaveAsFilesTest, WriterThreadsSaveEveryMailOnceInOrder)
{
    std::string mbox;
    for (int i = 0; i < 300; ++i)
    {
        const std::string subject = i == 155 ? "unwritable" : i % 10 == 0 ? "dup" : "m" + std::to_string(i);
        mbox += MboxMessage("s" + std::to_string(i) + "@example.org", subject);
    }
    WriteFile(dir / "Inbox", mbox);
    frame.Add(root, "Inbox", (dir / "Inbox").string());
    for (Road road : kRoads)
    {
        fs::remove_all(dir / "out" / "Inbox");
        state.m_outcome.m_saveOutcome = {};
        frame.tree.SetCheck(root, CheckState::Checked);
        EXPECT_TRUE(RunClientSaveJob(
            state, frame,
            [road](CSavetoAll& saver)
            {
                saver.SetWriterThreads(4);
                auto extract = saver.Operations().extract;
                saver.Operations().extract = [extract, n = 0](const std::string& file, int64_t start,
                                                              int64_t length, std::string& message) mutable {
                    return n++ != 156 ? extract(file, start, length, message)
                                      : std::string("it could not be read");
                };
                saver.Operations().import = ImportHeadersOnly;
                BindWriter(saver, road,
                           [](const MapiMessage& item)
                           {
                               if (item.Subject() == "unwritable")
                                   throw CRdoError(CRdoError::Code::WriteFailed, "SaveAs", "disk full");
                               return item.Props().GetText(PR_SENDER_NAME);
                           });
            }));

        std::set<std::string> expected;
        for (int i = 0; i < 300; ++i)
            if (i != 155 && i != 156)
                expected.insert(i % 10 == 0 ? "Inbox/dup" + (i ? std::to_string(i / 10) : "") + ".eml"
                                            : "Inbox/m" + std::to_string(i) + ".eml");
        EXPECT_EQ(OutputFiles(), expected) << RoadName(road);
        for (int i = 0; i < 300; i += 10)
        {
            const fs::path file =
                dir / "out" / "Inbox" / ("dup" + (i ? std::to_string(i / 10) : "") + ".eml");
            EXPECT_EQ(ReadFileText(file), "s" + std::to_string(i) + "@example.org") << file << RoadName(road);
        }
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 298) << RoadName(road);
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nFailed, 2) << RoadName(road);
        const std::vector<std::string> failures = state.m_outcome.m_saveOutcome.Lines(ItemFate::Failed);
        ASSERT_EQ(failures.size(), 2u) << RoadName(road);
        EXPECT_NE(failures[0].find("disk full"), std::string::npos) << RoadName(road);
        EXPECT_NE(failures[1].find("could not be read"), std::string::npos) << RoadName(road);
    }
}

// A stop during a save on writer threads, through both roads: the files written are the first mails in
// order, each whole and counted, and nothing is left of the mails after them (no reserved name, no
// temporary file).
TEST_F(SaveAsFilesTest, StopOnWriterThreadsLeavesOnlyWholeFilesOfTheFirstMails)
{
    std::string mbox;
    for (int i = 0; i < 200; ++i)
        mbox += MboxMessage("a@example.org", "m" + std::to_string(1000 + i));
    WriteFile(dir / "Inbox", mbox);
    frame.Add(root, "Inbox", (dir / "Inbox").string());
    for (Road road : kRoads)
    {
        fs::remove_all(dir / "out" / "Inbox");
        state.m_outcome.m_saveOutcome = {};
        state.m_job.m_bStopProcess = false;
        frame.tree.SetCheck(root, CheckState::Checked);
        EXPECT_TRUE(RunClientSaveJob(state, frame,
                                     [this, road](CSavetoAll& saver)
                                     {
                                         saver.SetWriterThreads(4);
                                         saver.Operations().import = [this](const std::string& message)
                                         {
                                             MapiMessage item = ImportHeadersOnly(message);
                                             if (item.Subject() == "m1080")
                                                 state.m_job.m_bStopProcess = true;
                                             return item;
                                         };
                                         BindWriter(saver, road,
                                                    [](const MapiMessage& item) { return item.Subject(); });
                                     }));
        std::set<std::string> files = OutputFiles();
        ASSERT_FALSE(files.empty()) << RoadName(road);
        ASSERT_LE(files.size(), 81u) << RoadName(road);
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, int64_t(files.size())) << RoadName(road);
        int i = 1000;
        for (const std::string& name : files) // sorted, and the names sort in mail order
        {
            EXPECT_EQ(name, "Inbox/m" + std::to_string(i) + ".eml") << RoadName(road);
            EXPECT_EQ(ReadFileText(dir / "out" / name), "m" + std::to_string(i++)) << RoadName(road);
        }
        for (const auto& entry : fs::directory_iterator(dir / "out" / "Inbox"))
            EXPECT_EQ(entry.path().filename().string().front(), 'm') << "left behind: " << entry.path();
    }
}

} // namespace
} // namespace velquin::test::save
