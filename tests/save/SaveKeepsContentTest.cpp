// Mail that breaks readers is saved whole into every output kind through the real importer and writers:
// NUL characters in headers and bodies, and parts nested deeper than the MIME parser follows. Each output
// is read back by readers that are not ours (check_text_kept.py: Python's email package, msgconvert,
// unrtf, pdftotext, readpst and pffexport).
#include "SaveTestFrame.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/Python3.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

const std::map<std::string, int> kKinds = {{"eml", kOutputEml},   {"msg", kOutputMsg}, {"rtf", kOutputRtf},
                                           {"html", kOutputHtml}, {"pdf", kOutputPdf}, {"pst", kOutputPst}};

class SaveKeepsContentTest : public ::testing::Test
{
protected:
    // Saves the mbox into a fresh output folder as kind; the folder (or the PST) to check.
    fs::path Save(const std::string& mbox, const std::string& kind)
    {
        const fs::path input = dir / "Inbox";
        WriteFile(input, mbox);
        ConversionState state;
        RecordingFrame frame;
        const fs::path out = dir / ("out-" + kind);
        fs::remove_all(out);
        fs::create_directories(out);
        state.m_selection.m_nChosenClient = kClientThunderbird;
        state.m_output.m_nOutputType = kKinds.at(kind);
        state.m_output.m_bNewPst = kind == "pst";
        state.m_output.m_strOutputFolder = out.string();
        const TreeItem root = state.m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
        frame.Add(root, "Inbox", input.string());
        frame.tree.SetCheck(root, CheckState::Checked);
        EXPECT_TRUE(RunClientSaveJob(state, frame));
        // Written, with or without a named repair (an EML file keeps the bytes as they were read).
        EXPECT_EQ(state.m_outcome.m_saveOutcome.Written(), 1);
        EXPECT_TRUE(state.m_outcome.m_saveOutcome.Complete());
        return kind == "pst" ? out / "Outlook.pst" : out;
    }

    // Empty when every word is in the text that each independent reader gives of the output.
    static std::string Missing(const std::string& kind, const fs::path& output,
                               const std::vector<std::string>& words)
    {
        std::string command = ShellQuote(Python3()) + " " +
                              ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/check_text_kept.py") +
                              " " + kind + " " + ShellQuote(output);
        for (const std::string& word : words)
            command += " " + word;
        const ToolOutput check = RunTool(command);
        return check.m_nExit == 0 ? std::string() : check.m_strOut;
    }

    TempDir dir;
};

// A NUL ends a text for every reader of PST, MSG, RTF and PDF files, and GMime ends a header's value at
// one: the text after it must still reach every kind, raw or decoded from quoted-printable or base64.
TEST_F(SaveKeepsContentTest, TextAfterNulReachesEveryKind)
{
    using namespace std::string_literals;
    const std::string mbox = "From ann@example.org Tue Jan  7 10:11:12 2020\n"
                             "From: Ann \0AfterNulName <ann@example.org>\n"
                             "To: bob@example.org\n"
                             "Subject: Report \0AfterNulSubject\n"
                             "X-Note: note \0AfterNulHeader\n"
                             "Date: Tue, 07 Jan 2020 10:11:12 +0100\n"
                             "MIME-Version: 1.0\n"
                             "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
                             "--b\nContent-Type: text/plain; charset=utf-8\n"
                             "Content-Transfer-Encoding: quoted-printable\n\n"
                             "First =00AfterNulQp and \0AfterNulBody\n"
                             "--b\nContent-Type: application/octet-stream; name=\"more.bin\"\n"
                             "Content-Transfer-Encoding: base64\n\n"
                             "bW9yZQBBZnRlck51bEJhc2U2NA==\n"
                             "--b--\n\n"s;
    // What each kind shows of a mail: every kind its subject and body; the stores their headers too; the
    // documents a header block with the sender, except the PDF.
    const std::vector<std::string> all = {"AfterNulSubject", "AfterNulQp", "AfterNulBody"};
    const std::map<std::string, std::vector<std::string>> more = {{"eml", {"AfterNulName", "AfterNulHeader"}},
                                                                  {"msg", {"AfterNulName", "AfterNulHeader"}},
                                                                  {"pst", {"AfterNulName", "AfterNulHeader"}},
                                                                  {"rtf", {"AfterNulName"}},
                                                                  {"html", {"AfterNulName"}},
                                                                  {"pdf", {}}};
    for (const auto& [kind, extra] : more)
    {
        SCOPED_TRACE(kind);
        std::vector<std::string> words = all;
        words.insert(words.end(), extra.begin(), extra.end());
        const fs::path output = Save(mbox, kind);
        EXPECT_EQ(Missing(kind, output, words), "");
    }
}

// GMime follows 1024 levels of multipart nesting and leaves the rest unparsed; the body below must still
// come out (read again from where the parser stopped), as must one under a multipart whose boundary
// never occurs.
TEST_F(SaveKeepsContentTest, BodyBelowDeepNestingReachesEveryKind)
{
    struct Case
    {
        const char* name;
        int levels; // nested multiparts; 0: one multipart without its boundary
    };
    const Case cases[] = {{"1100 levels", 1100}, {"3000 levels", 3000}, {"no boundary", 0}};
    for (const Case& c : cases)
    {
        const std::string mbox = NestedMultipartMessage(c.levels, "DeepBodyText here");
        for (const auto& [kind, type] : kKinds)
        {
            SCOPED_TRACE(std::string(c.name) + " as " + kind);
            const fs::path output = Save(mbox, kind);
            EXPECT_EQ(Missing(kind, output, {"DeepBodyText"}), "");
        }
    }
}

} // namespace
} // namespace velquin::test::save
