// The shared corpus's real messages (MimeKit's message files, the messages of MimeKit's and CPython's
// mbox files) laid out as each client keeps mail: an mbox with the client's separators, a folder of
// message files, an MBX mailbox and a folder of ".eml" files. Each mailbox also holds an empty message
// (a separator line, a blank line, the next separator), which mail readers list as a message of its own.
#pragma once

#include "engine/MboxSplitter.h"
#include "support/Corpus.h"
#include "support/FileText.h"
#include "support/MailFixtures.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace velquin::test::save
{

// A message without what stands in front of it in a mailbox: a byte order mark and its own From_ line.
inline std::string WithoutSeparatorLine(std::string message)
{
    if (message.starts_with("\xEF\xBB\xBF"))
        message.erase(0, 3);
    if (message.starts_with("From "))
        message.erase(0, std::min(message.size(), message.find('\n') + 1));
    return message;
}

// Every message of the corpus, in a fixed order; empty when there is no corpus.
inline std::vector<std::string> CorpusMessages()
{
    namespace fs = std::filesystem;
    std::vector<std::string> messages;
    const fs::path corpus = CorpusFolder();
    std::error_code ec;
    if (!fs::is_directory(corpus / "mimekit" / "messages", ec))
        return messages;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus / "mimekit" / "messages"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        messages.push_back(WithoutSeparatorLine(ReadFileText(file)));
    for (const char* box : {"mimekit/mbox/content-length.mbox.txt", "mimekit/mbox/issue1189.mbox.txt",
                            "mimekit/mbox/unmunged.mbox.txt", "cpython/mailbox_01.mbox"})
    {
        const std::string text = ReadFileText(corpus / box);
        for (const FileScanDetail& extent : MboxSplitter::SplitMemory(text))
            messages.push_back(
                WithoutSeparatorLine(text.substr(size_t(extent.nStart), size_t(extent.nLength))));
    }
    return messages;
}

// The messages as one mbox: each after a separator line, its body lines that begin with "From " escaped
// as ">From " (so that every reader cuts where the writer meant), a blank line after each; an empty
// message (a separator line and a blank line) after the first.
inline std::string CorpusMbox(const std::vector<std::string>& messages, const std::string& separator)
{
    std::string mbox;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        const std::string& message = messages[i];
        mbox += separator + "\n";
        for (size_t at = 0; at < message.size();)
        {
            const size_t end = std::min(message.find('\n', at), message.size());
            if (message.compare(at, 5, "From ") == 0)
                mbox += '>';
            mbox.append(message, at, end + 1 - at);
            at = end + 1;
        }
        if (!message.empty() && message.back() != '\n')
            mbox += '\n';
        mbox += '\n';
        if (i == 0)
            mbox += separator + "\n\n";
    }
    return mbox;
}

// Each message as a file of its own, named by its number from 1, with the extension given.
inline void WriteCorpusFiles(const std::filesystem::path& folder, const std::vector<std::string>& messages,
                             const std::string& extension)
{
    for (size_t i = 0; i < messages.size(); ++i)
        WriteFixtureFile(folder / (std::to_string(i + 1) + extension), messages[i]);
}

} // namespace velquin::test::save
