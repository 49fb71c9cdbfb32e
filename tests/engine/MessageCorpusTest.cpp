// The message reader on real messages of the shared corpus, and python3's email package as the
// independent reader of the same messages.
#include "MimeTestFrame.h"
#include "engine/CMailboxEngine.h"
#include "state/ConversionState.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace velquin;
using velquin::test::mime::MimeFixture;
using velquin::test::mime::RecordingFrame;

namespace
{

std::unique_ptr<MailItemDetail> ReadRow(const std::filesystem::path& file)
{
    ConversionState state;
    RecordingFrame frame;
    CMailboxEngine engine(state, frame);
    engine.ReadMessage(file, 0);
    if (frame.rows.size() != 1)
        return nullptr;
    return std::move(frame.rows[0]);
}

// Runs a program without a shell and returns what it wrote to standard output.
std::string RunProgram(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    if (rc == 0)
        waitpid(pid, nullptr, 0);
    return out;
}

} // namespace

// Every message of the corpus folder mimekit/messages is read with the subject and the attachment
// names its manifest lists.
TEST(MessageCorpus, MimekitMessagesReadWithManifestSubjectsAndNames)
{
    const std::filesystem::path folder = velquin::test::CorpusFolder() / "mimekit" / "messages";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    const struct
    {
        const char* file;
        const char* subject;
        const char* names;
    } cases[] = {
        {"body.4.txt", "MimeMessage.TextBody and HtmlBody tests", "empty.gif/empty.jpg/"},
        {"body.6.txt", "MimeMessage.TextBody and HtmlBody tests", "empty.gif/empty.jpg/document.txt/"},
        {"body.8.txt", "MimeMessage.TextBody and HtmlBody tests", "attachment.dat/"},
        {"bounce.txt", "Undelivered Mail Returned to Sender", ""},
        {"disposition-notification.txt", "Disposition notification", ""},
        {"empty-multipart.txt", "test of empty multipart/alternative", ""},
        {"epilogue.txt", "Re: The Once and Future OS", ""},
        {"issue1130.txt", "Test of text body with format=flowed; delsp=yes", ""},
        {"japanese.txt", "日本語メールテスト (testing Japanese emails)", ""},
        {"missing-subtype.txt", "Test of an invalid mime-type", "document.xml.gz/"},
        {"multipart-digest.txt", "", ""},
        {"multipart-related-mhtml.txt", "", ""},
        {"rfc2060.txt", "Sample message structure for IMAP part specifiers", ""},
        {"simple-embedded-message.eml", "test of simple embedded message/rfc822 part", ""},
        {"simple-multipart.eml", "this is a simple multipart message", "attachment.txt/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const auto row = ReadRow(folder / c.file);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->strSubject, c.subject);
        EXPECT_EQ(row->strAttachmentNames, c.names);
    }
}

// python3's email package reads the same subjects and attachment names as our rows.
TEST(MessageCorpus, PythonEmailAgreesOnSubjectsAndNames)
{
    std::vector<std::filesystem::path> files = {
        MimeFixture("rfc2231-names.eml"), MimeFixture("duplicate-names.eml"),
        MimeFixture("embedded-unnamed.eml"), MimeFixture("html-only.eml")};
    const std::filesystem::path folder = velquin::test::CorpusFolder() / "mimekit" / "messages";
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
    std::vector<std::string> argv = {"python3",
                                     std::string(VELQUIN_SOURCE_DIR) + "/tests/engine/python_mime_facts.py"};
    for (const auto& f : files)
        argv.push_back(f.string());
    std::istringstream lines(RunProgram(argv));
    std::map<std::string, std::pair<std::string, std::string>> python;
    for (std::string line; std::getline(lines, line);)
    {
        const size_t a = line.find('\t');
        const size_t b = line.find('\t', a + 1);
        ASSERT_NE(b, std::string::npos) << line;
        python[line.substr(0, a)] = {line.substr(a + 1, b - a - 1), line.substr(b + 1)};
    }
    ASSERT_EQ(python.size(), files.size());
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.string());
        const auto row = ReadRow(f);
        ASSERT_TRUE(row);
        const auto& [subject, names] = python[f.filename().string()];
        EXPECT_EQ(row->strSubject, subject);
        EXPECT_EQ(row->strAttachmentNames, names);
    }
}
