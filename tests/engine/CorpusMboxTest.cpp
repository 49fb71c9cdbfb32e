// Real mbox files of the shared corpus (or of the folder named by VELQUIN_CORPUS) cut at the offsets
// and counts their manifest gives. The MimeKit offset files are the expected parse of the file as
// stored (LF) and after turning every LF into CR LF; both are checked.
#include "engine/CMailboxEngine.h"
#include "engine/MboxSplitter.h"
#include "support/Corpus.h"
#include "support/FileText.h"

#include "engine/MboxFixtures.h"
#include "engine/RecordingFrame.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace velquin;
using velquin::test::ReadFileText;

namespace
{

// The Subject header value of a message's header block (first line only).
std::string SubjectOf(std::string_view message)
{
    size_t end = message.find("\n\n");
    size_t crlfEnd = message.find("\r\n\r\n");
    std::string_view header = message.substr(0, std::min(end, crlfEnd));
    size_t at = header.find("\nSubject: ");
    if (at == std::string_view::npos)
        return {};
    size_t from = at + 10;
    size_t eol = header.find('\n', from);
    std::string value(header.substr(from, eol == std::string_view::npos ? eol : eol - from));
    if (!value.empty() && value.back() == '\r')
        value.pop_back();
    return value;
}

struct CorpusCase
{
    const char* file;
    const char* offsets; // MimeKit offsets file without its ".unix"/".dos" part, or nullptr
    size_t count;
    std::vector<std::pair<size_t, std::string>> subjects;    // message number, subject
    std::vector<std::pair<size_t, std::string>> attachments; // message number, row's attachment names
};

} // namespace

TEST(CorpusMboxTest, CutAtTheManifestOffsets)
{
    std::filesystem::path root = velquin::test::CorpusFolder();
    if (!std::filesystem::exists(root))
        GTEST_SKIP() << "no corpus at " << root;
    const CorpusCase cases[] = {
        {"mimekit/mbox/content-length.mbox.txt",
         "mimekit/mbox/content-length",
         29,
         {{0, "Re: mailusr1@navstar1 3.0b6gold #1"}}},
        {"mimekit/mbox/issue1189.mbox.txt",
         "mimekit/mbox/issue1189",
         4,
         {{0, "Message 1"}, {1, "Message 2"}, {2, "Message 3"}, {3, "Message 4"}},
         {{0, ""}, {1, "Attachment.zip/"}}},
        {"mimekit/mbox/unmunged.mbox.txt",
         nullptr,
         2,
         {{0, "This is a test message with an unmunged From line"},
          {1, "Another test message with an unmunged From line"}}},
        {"cpython/mailbox_01.mbox", nullptr, 1, {{0, "unquoted From in body; extra info on From line"}}},
    };
    for (const auto& c : cases)
    {
        std::string stored = ReadFileText(root / c.file);
        ASSERT_FALSE(stored.empty()) << c.file;
        for (bool crlf : {false, true})
        {
            std::string text = crlf ? velquin::test::ToCrlf(stored) : stored;
            std::string id = std::string(c.file) + (crlf ? " crlf" : " lf");
            auto extents = MboxSplitter::SplitMemory(text);
            ASSERT_EQ(extents.size(), c.count) << id;
            EXPECT_EQ(extents.front().nStart, 0) << id;
            EXPECT_EQ(extents.back().nStart + extents.back().nLength, (long long)text.size()) << id;
            for (const auto& [n, subject] : c.subjects)
                EXPECT_EQ(SubjectOf(std::string_view(text).substr(extents[n].nStart, extents[n].nLength)),
                          subject)
                    << id << " message " << n;
            if (!c.offsets)
                continue;
            auto expected = nlohmann::json::parse(ReadFileText(
                root / (std::string(c.offsets) + (crlf ? ".dos-offsets.json" : ".unix-offsets.json"))));
            ASSERT_EQ(expected.size(), c.count) << id;
            for (size_t i = 0; i < c.count; ++i)
            {
                long long start = extents[i].nStart, end = start + extents[i].nLength;
                EXPECT_EQ(start, expected[i]["mboxMarkerOffset"].get<long long>()) << id << " message " << i;
                // The offsets file ends a message before the line end that precedes the next marker.
                if (i + 1 < c.count)
                    end -= crlf ? 2 : 1;
                EXPECT_EQ(end, expected[i]["endOffset"].get<long long>()) << id << " message " << i;
            }
        }
    }
}
