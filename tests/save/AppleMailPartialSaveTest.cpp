// Partial Apple Mail messages saved as files: the attachments kept outside the message, in the
// mailbox's Attachments tree, are in the saved mail byte for byte (read back by Python's email package,
// and by msgconvert for MSG); a partial message whose attachment files are gone is saved with the
// missing ones named, never silently short.
#include "SaveTestFrame.h"
#include "scan/MailSources.h"
#include "sources/CMacLiveMail.h"
#include "state/MailClientTable.h"
#include "support/Corpus.h"
#include "support/Python3.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

const fs::path kCorpus = velquin::test::CorpusFolder() / "emlx/partial-emlx-converter";

// The corpus's partial messages of ids as the INBOX.mbox of an Apple Mail folder dir/Mail, with the
// Attachments trees the corpus has of them; returns INBOX.mbox.
fs::path CopyPartialMailbox(const fs::path& dir, const std::vector<std::string>& ids)
{
    const fs::path inbox = dir / "Mail" / "INBOX.mbox";
    fs::create_directories(inbox / "Messages");
    fs::create_directories(inbox / "Attachments");
    for (const std::string& id : ids)
    {
        fs::copy_file(kCorpus / "Messages" / (id + ".partial.emlx"),
                      inbox / "Messages" / (id + ".partial.emlx"));
        if (fs::exists(kCorpus / "Attachments" / id))
            fs::copy(kCorpus / "Attachments" / id, inbox / "Attachments" / id, fs::copy_options::recursive);
    }
    return inbox;
}

// Scans dir/Mail as Apple Mail's folder, ticks all of it and saves it as type into out.
void SaveAppleMail(ConversionState& state, RecordingFrame& frame, const fs::path& dir, int type,
                   const fs::path& out)
{
    frame.state = &state;
    state.m_selection.m_nChosenClient = kClientAppleMail;
    state.m_selection.m_strSelectedPath = (dir / "Mail").string();
    frame.AddScanRootItem();
    SourceOnState<CMacLiveMail>(state, frame).StartScan(state.m_selection.m_strSelectedPath);
    frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
    fs::create_directories(out);
    state.m_output.m_nOutputType = type;
    state.m_output.m_strOutputFolder = out.string();
    ASSERT_TRUE(RunClientSaveJob(state, frame));
}

TEST(AppleMailPartialSaveTest, AttachmentsComeBackFromTheAttachmentsTree)
{
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no corpus";
    TempDir dir;
    const fs::path inbox = CopyPartialMailbox(dir.Path(), {"114892", "114893", "114894"});

    for (const auto& [kind, type] : {std::pair{"eml", kOutputEml}, std::pair{"msg", kOutputMsg}})
    {
        SCOPED_TRACE(kind);
        ConversionState state;
        RecordingFrame frame;
        const fs::path out = dir / (std::string("out-") + kind);
        SaveAppleMail(state, frame, dir.Path(), type, out);

        const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
        EXPECT_EQ(outcome.Written(), 3);
        EXPECT_FALSE(outcome.bEndedOnError) << outcome.strError;
        // The message without its files is saved and says which four it misses.
        size_t missingNotes = 0;
        for (const SaveOutcomeLine& line : outcome.arrLines)
        {
            const std::string text = SaveOutcomeLogLine(line);
            for (size_t at = text.find("attachment-missing"); at != std::string::npos;
                 at = text.find("attachment-missing", at + 1))
                ++missingNotes;
            EXPECT_NE(text.find("114893"), std::string::npos) << text;
        }
        EXPECT_EQ(missingNotes, 4u);

        const ToolOutput check =
            RunTool(ShellQuote(Python3()) + " " +
                    ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/check_partial_emlx.py") + " " +
                    kind + " " + ShellQuote(out) + " " + ShellQuote(inbox / "Attachments" / "114892") + " " +
                    ShellQuote(inbox / "Attachments" / "114894"));
        EXPECT_EQ(check.m_nExit, 0) << check.m_strOut;
        EXPECT_NE(check.m_strOut.find("found: 8"), std::string::npos) << check.m_strOut;
    }
}

// Saved as documents (RTF, HTML, PDF), whose attachments go beside them: an attachment whose file is gone
// from the Attachments tree is counted as not kept, named with its mail, and no empty file stands in for
// it; the ones whose files are there are written beside, byte for byte as their files.
TEST(AppleMailPartialSaveTest, MissingAttachmentsBesideDocumentsAreNotKeptAndLeaveNoEmptyFile)
{
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no corpus";
    TempDir dir;
    // 114893 is 114892 without its Attachments folder: its four attachment files are gone.
    const fs::path inbox = CopyPartialMailbox(dir.Path(), {"114892", "114893"});
    const std::vector<std::string> missing = {"short.txt", "original.doc", "text.txt", "image001.png"};

    for (const int type : {kOutputPdf, kOutputRtf, kOutputHtml})
    {
        SCOPED_TRACE(OutputKindName(type));
        ConversionState state;
        RecordingFrame frame;
        const fs::path out = dir / ("out-" + OutputKindName(type));
        SaveAppleMail(state, frame, dir.Path(), type, out);

        const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
        EXPECT_EQ(outcome.Written(), 2);
        // What lies beside the documents: each file of 114892's tree once, byte for byte, for its own
        // mail, and nothing empty.
        std::map<std::string, std::vector<std::string>> beside;
        int64_t besideFiles = 0;
        for (const auto& entry : fs::recursive_directory_iterator(out))
        {
            if (!entry.is_regular_file() || !entry.path().parent_path().string().ends_with(" attachments"))
                continue;
            EXPECT_GT(entry.file_size(), 0u) << entry.path();
            beside[entry.path().filename().string()].push_back(ReadFileText(entry.path()));
            ++besideFiles;
        }
        EXPECT_EQ(outcome.nAttachmentsBeside, besideFiles);
        for (const auto& file : fs::recursive_directory_iterator(inbox / "Attachments" / "114892"))
            if (file.is_regular_file())
                EXPECT_EQ(beside[file.path().filename().string()],
                          std::vector<std::string>{ReadFileText(file.path())})
                    << file.path();
        EXPECT_EQ(outcome.nAttachmentsNotKept, int64_t(missing.size()));
        std::string lines;
        for (const SaveOutcomeLine& line : outcome.arrLines)
            lines += SaveOutcomeLogLine(line) + "\n";
        for (const std::string& name : missing)
            EXPECT_NE(lines.find("the attachment \"" + name + "\" could not be saved beside the document"),
                      std::string::npos)
                << lines;
        const SaveCompletionText text = DescribeSaveCompletion(state);
        EXPECT_TRUE(text.bWarning);
        EXPECT_NE(
            text.strMessage.find("could not keep (listed in View List): " + std::to_string(missing.size())),
            std::string::npos)
            << text.strMessage;
    }
}

} // namespace
} // namespace velquin::test::save
