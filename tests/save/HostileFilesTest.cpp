// Files planted around a save's output: links, pipes and files where the PST or an output folder should
// be. Each row runs a real save through the program's own PST and file writers and checks that it does
// not hang, that nothing outside the output folder changed, and what the counts, the dialog and the log
// say.
#include "SaveTestFrame.h"
#include "output/ConvertedDataFolder.h"
#include "output/SaveCompletion.h"
#include "platform/SettingsStore.h"
#include "scan/MailSources.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

enum class Plant
{
    LinkToOutsidePst, // a link to the PST outside at the name
    Fifo,             // a named pipe at the name
    LinkToFifo,       // a link to a named pipe outside
    LinkToOutsideDir, // a link to the folder outside
    PlainFile,        // a file where a folder should be
};

class HostileFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::Instance().SetFiles(dir / "settings.ini", dir / "system.ini");
        fs::create_directories(dir / "out");
        fs::create_directories(outside / "folder");
        ::mkfifo((outside / "pipe").c_str(), 0600);
        std::string mbox;
        for (const char* subject : {"one", "two", "three"})
            mbox += MboxMessage("a@example.org", subject);
        WriteFile(dir / "in" / "Inbox", mbox);
    }
    void TearDown() override { SettingsStore::Instance().SetFiles({}, {}); }

    // A save of Inbox (three mails) as kind into target, through the real writers; with nested set, the
    // tree holds Inbox under a folder "Mail".
    void Save(int kind, bool newPst, const fs::path& target, bool nested = false)
    {
        state = OneMailboxSave(frame, kind, newPst, target, dir / "in" / "Inbox", nested);
        ASSERT_TRUE(RunClientSaveJob(*state, frame));
    }

    // A PST outside the output folder, made by a clean save.
    void MakeOutsidePst()
    {
        Save(kOutputPst, true, outside);
        ASSERT_TRUE(state->m_outcome.m_saveOutcome.Complete()) << state->m_outcome.m_saveOutcome.strError;
    }

    void PlantAt(const fs::path& at, Plant plant)
    {
        fs::create_directories(at.parent_path());
        switch (plant)
        {
        case Plant::LinkToOutsidePst:
            fs::create_symlink(outside / "Outlook.pst", at);
            break;
        case Plant::Fifo:
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            break;
        case Plant::LinkToFifo:
            fs::create_symlink(outside / "pipe", at);
            break;
        case Plant::LinkToOutsideDir:
            fs::create_symlink(outside / "folder", at);
            break;
        case Plant::PlainFile:
            WriteFile(at, "not a folder");
            break;
        }
    }

    TempDir dir;
    const fs::path outside = dir / "outside";
    std::unique_ptr<ConversionState> state = std::make_unique<ConversionState>();
    RecordingFrame frame;
};

TEST_F(HostileFilesTest, PlantedFilesAroundTheOutputAreRefusedNeverFollowed)
{
    struct Case
    {
        const char* name;
        int kind;
        bool newPst;
        const char* plantedAt; // under the output folder
        Plant plant;
        int64_t saved;  // mails saved
        int64_t failed; // mails counted as not saved
        bool endedOnError;
        const char* said; // in the failure or error text
    };
    const Case cases[] = {
        // A new PST is a new file: whatever stands at its name (a link is not followed, a pipe not opened)
        // stays, and the PST takes the next free name, which the outcome says.
        {"new PST: Outlook.pst links to a PST outside", kOutputPst, true, "Outlook.pst",
         Plant::LinkToOutsidePst, 3, 0, false, "stood there already"},
        {"new PST: Outlook.pst is a pipe", kOutputPst, true, "Outlook.pst", Plant::Fifo, 3, 0, false,
         "stood there already"},
        {"new PST: Outlook.pst links to a pipe", kOutputPst, true, "Outlook.pst", Plant::LinkToFifo, 3, 0,
         false, "stood there already"},
        // A PST the user chose to add to is followed to the file it names, only when that is a regular file.
        {"chosen PST: a link to a PST elsewhere is added to there", kOutputPst, false, "chosen.pst",
         Plant::LinkToOutsidePst, 3, 0, false, ""},
        {"chosen PST: a pipe", kOutputPst, false, "chosen.pst", Plant::Fifo, 0, 0, true,
         "not a regular file"},
        {"chosen PST: a link to a pipe", kOutputPst, false, "chosen.pst", Plant::LinkToFifo, 0, 0, true,
         "symbolic link"},
        // Output folders are entered without following links.
        {"files: the mail folder links to a folder outside", kOutputEml, true, "Inbox",
         Plant::LinkToOutsideDir, 0, 3, false, "other than a folder"},
        {"files: a file stands where the mail folder goes", kOutputMsg, true, "Inbox", Plant::PlainFile, 0, 3,
         false, "other than a folder"},
        {"files: a link below the output folder, one level down", kOutputHtml, true, "Mail",
         Plant::LinkToOutsideDir, 0, 3, false, "other than a folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Watchdog watchdog(std::chrono::seconds(120)); // a pipe opened for reading would hang the save
        fs::remove_all(dir / "out");
        fs::remove_all(outside / "Outlook.pst");
        fs::create_directories(dir / "out");
        MakeOutsidePst();
        const auto outsideBefore = Snapshot(outside);
        const fs::path planted = dir / "out" / c.plantedAt;
        PlantAt(planted, c.plant);

        const bool oneLevelDown = std::string(c.plantedAt) == "Mail";
        const fs::path target = c.kind == kOutputPst && !c.newPst ? planted : dir / "out";
        Save(c.kind, c.newPst, target, oneLevelDown);

        const SaveOutcome& outcome = state->m_outcome.m_saveOutcome;
        EXPECT_EQ(outcome.nSaved, c.saved);
        EXPECT_EQ(outcome.nFailed, c.failed);
        EXPECT_EQ(outcome.bEndedOnError, c.endedOnError) << outcome.strError;
        std::string said = outcome.strError;
        for (const SaveOutcomeLine& line : outcome.arrLines)
            said += "\n" + line.strText;
        for (const std::string& note : outcome.arrNotes)
            said += "\n" + note;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (c.saved == 3 && c.newPst)
        {
            const fs::path savedAs = dir / "out" / "Outlook (2).pst";
            EXPECT_EQ(Snapshot(outside), outsideBefore);
            EXPECT_EQ(fs::symlink_status(planted).type(),
                      c.plant == Plant::Fifo ? fs::file_type::fifo : fs::file_type::symlink);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(savedAs)));
            EXPECT_EQ(outcome.strDestination, savedAs.string());
            const SaveCompletionText text = DescribeSaveCompletion(*state);
            EXPECT_FALSE(text.bWarning);
            EXPECT_NE(text.strMessage.find(savedAs.string()), std::string::npos) << text.strMessage;
            ASSERT_FALSE(frame.log.empty());
            EXPECT_NE(frame.log.back().find(savedAs.string()), std::string::npos) << frame.log.back();
            continue;
        }
        if (c.saved == 3)
        {
            EXPECT_TRUE(outcome.Complete());
            EXPECT_TRUE(fs::is_symlink(planted)) << "the link was replaced by a file";
            EXPECT_NE(ReadFileText(outside / "Outlook.pst"), outsideBefore.at("Outlook.pst"))
                << "not added to";
            EXPECT_TRUE(frame.log.empty());
            continue;
        }
        // Nothing outside changed; the path at fault is named in the dialog and in the log.
        EXPECT_EQ(Snapshot(outside), outsideBefore);
        const SaveCompletionText text = DescribeSaveCompletion(*state);
        EXPECT_TRUE(text.bWarning);
        ASSERT_FALSE(frame.log.empty());
        EXPECT_NE(frame.log.back().find(planted.string()), std::string::npos) << frame.log.back();
        if (outcome.bEndedOnError)
            EXPECT_NE(text.strMessage.find(planted.string()), std::string::npos) << text.strMessage;
    }
}

// A PST the user made read-only is not added to, though its folder is writable and adding renames a new
// file over the old one: the save refuses, says why, saves nothing, and the file keeps its bytes and its
// mode. A new save that finds such a PST at its name leaves it as it is and saves into a file of its own.
TEST_F(HostileFilesTest, ReadOnlyPstIsNeverReplaced)
{
    for (const bool newPst : {true, false})
    {
        SCOPED_TRACE(newPst ? "new PST finds Outlook.pst" : "chosen PST");
        fs::remove_all(dir / "out");
        fs::remove_all(outside / "Outlook.pst");
        fs::create_directories(dir / "out");
        MakeOutsidePst();
        const fs::path pst = dir / "out" / (newPst ? "Outlook.pst" : "chosen.pst");
        fs::copy_file(outside / "Outlook.pst", pst);
        fs::permissions(pst, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const std::string before = ReadFileText(pst);

        Save(kOutputPst, newPst, newPst ? dir / "out" : pst);

        const SaveOutcome& outcome = state->m_outcome.m_saveOutcome;
        EXPECT_EQ(ReadFileText(pst), before);
        EXPECT_EQ(fs::status(pst).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        if (newPst)
        {
            EXPECT_TRUE(outcome.Complete()) << outcome.strError;
            EXPECT_EQ(outcome.Written(), 3);
            EXPECT_EQ(outcome.strDestination, (dir / "out" / "Outlook (2).pst").string());
            EXPECT_EQ(Snapshot(dir / "out", "Outlook (2).pst"),
                      (std::map<std::string, std::string>{{"Outlook.pst", before}}));
            continue;
        }
        EXPECT_EQ(outcome.Written(), 0);
        EXPECT_TRUE(outcome.bEndedOnError);
        EXPECT_NE(outcome.strError.find(pst.string() + " is read-only"), std::string::npos)
            << outcome.strError;
        EXPECT_TRUE(DescribeSaveCompletion(*state).bWarning);
        ASSERT_FALSE(frame.log.empty());
        EXPECT_NE(frame.log.back().find("is read-only"), std::string::npos) << frame.log.back();
        EXPECT_EQ(fs::directory_iterator(dir / "out")->path(), pst) << "nothing else was left";
    }
}

// The dated output folder of a new save is made as a real folder: a link planted under its name (for
// the seconds around the save) is refused, and the folder it leads to stays empty.
TEST_F(HostileFilesTest, PlantedLinkAtTheDatedOutputFolderIsRefused)
{
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now - 1; t <= now + 5; ++t)
    {
        std::tm local{};
        localtime_r(&t, &local);
        fs::create_symlink(outside / "folder", ConvertedDataFolderPath(dir / "out", local));
    }
    std::string timeText;
    EXPECT_EQ(MakeConvertedDataFolder(dir / "out", timeText), fs::path());
    EXPECT_TRUE(fs::is_empty(outside / "folder"));
}

} // namespace
} // namespace velquin::test::save
