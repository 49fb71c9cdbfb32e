// Runs the independent PST readers (readpst, pffinfo, pffexport, pst-extractor) over a file our writer
// made and collects what they report, so tests compare with what other implementations see.
#pragma once

#include "support/FileText.h"
#include "support/Python3.h"
#include "support/TestPaths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velquin::test
{

struct CommandResult
{
    int status = -1;
    std::string output;
};

// Paths come from our own temporary folders only; each is single-quoted for the shell.
inline std::string Quote(const std::filesystem::path& p)
{
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline CommandResult RunCommand(const std::string& command)
{
    CommandResult r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.output.append(buffer.data(), n);
    r.status = ::pclose(pipe);
    return r;
}

// Every regular file under dir whose name matches the predicate.
template <typename Pred>
std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& dir, Pred pred)
{
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && pred(it->path()))
            out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

// Found from the checkout's path, never from __FILE__: an object the compiler cache hands over from another
// clone carries that clone's __FILE__, which may be gone.
inline const std::filesystem::path kReaders = std::filesystem::path(VELQUIN_SOURCE_DIR) / "tests" / "pst";
inline const std::filesystem::path kSummarizer = kReaders / "summarize_export.py";
inline const std::filesystem::path kChecker = kReaders / "check_pst.py";
inline const std::filesystem::path kExtractor = kReaders / "extractor" / "summarize.js";

// pffexport's "Label:\t\t\tvalue" with the tabs folded into one blank.
inline std::string FoldTabs(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\t')
        {
            while (i + 1 < text.size() && text[i + 1] == '\t')
                ++i;
            out += ' ';
        }
        else
            out += text[i];
    }
    return out;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// What the readers recovered, one summary line per message (see summarize_export.py).
struct ReadBack
{
    std::string pffinfo;
    std::vector<std::string> readpst;
    std::vector<std::string> pffexport;
    // pst-extractor (java-libpst's layout assumptions): folder names as stored, no "error:" lines.
    std::vector<std::string> pstExtractor;
};

// pst-extractor's lines for a file, with an expectation that it read the file without a complaint.
inline std::vector<std::string> ReadWithPstExtractor(const std::filesystem::path& pst)
{
    auto run = RunCommand("node " + Quote(kExtractor) + " " + Quote(pst));
    EXPECT_EQ(run.status, 0) << "pst-extractor on " << pst << ":\n" << run.output.substr(0, 4000);
    std::vector<std::string> lines = Lines(run.output);
    for (const auto& line : lines)
        EXPECT_NE(line.rfind("error:", 0), 0u) << line;
    return lines;
}

struct ReadOptions
{
    // readpst's -e (one .eml per message); it probes names one by one, which is too slow for folders of
    // many thousand messages, so those are read back as mbox files.
    bool separateFiles = true;
    // check_pst.py too (files of other writers need not pass its strict allocation checks).
    bool structureCheck = true;
    // pst-extractor too; it takes some milliseconds a message.
    bool pstExtractor = true;
};

inline ReadBack ReadWithAllReaders(const std::filesystem::path& pst, const std::filesystem::path& work,
                                   ReadOptions options = {})
{
    const bool separateFiles = options.separateFiles;
    ReadBack r;
    if (options.structureCheck)
    {
        auto check = RunCommand(Quote(Python3()) + " " + Quote(kChecker) + " " + Quote(pst));
        EXPECT_EQ(check.output, "OK\n") << "structure check of " << pst;
    }
    auto info = RunCommand("pffinfo " + Quote(pst));
    EXPECT_EQ(info.status, 0) << info.output;
    r.pffinfo = info.output;

    auto out = work / "readpst";
    std::filesystem::create_directories(out);
    // -j 0: readpst's parallel jobs for separate files skipped items now and then on a loaded machine.
    auto rp = RunCommand(std::string("readpst -j 0 -D -r ") + (separateFiles ? "-e " : "") + "-o " +
                         Quote(out) + " " + Quote(pst));
    EXPECT_EQ(rp.status, 0) << rp.output;
    for (const auto& line : Lines(rp.output))
    {
        if (line.find("items skipped") != std::string::npos)
        {
            EXPECT_NE(line.find(" 0 items skipped"), std::string::npos) << line;
        }
    }
    r.readpst = Lines(RunCommand(Quote(Python3()) + " " + Quote(kSummarizer) +
                                 (separateFiles ? " eml " : " mbox ") + Quote(out))
                          .output);

    auto pff = RunCommand("pffexport -m all -t " + Quote(work / "pff") + " " + Quote(pst));
    EXPECT_EQ(pff.status, 0) << pff.output;
    EXPECT_EQ(pff.output.find("rror"), std::string::npos) << pff.output;
    EXPECT_EQ(pff.output.find("orrupt"), std::string::npos) << pff.output;
    r.pffexport =
        Lines(RunCommand(Quote(Python3()) + " " + Quote(kSummarizer) + " pff " + Quote(work / "pff.export"))
                  .output);
    if (options.pstExtractor)
        r.pstExtractor = ReadWithPstExtractor(pst);
    return r;
}

// Exports the PST with pffexport into dir/export.export and gives the item text files of the names asked
// for ("Task.txt", "Appointment.txt", "Contact.txt"), each by the subject its text gives. Beside each is
// its ItemValues.txt: every property with the named-property id it maps to (NamedValueBytes).
inline std::map<std::string, std::filesystem::path> PffexportItemFiles(const std::filesystem::path& pst,
                                                                       const std::filesystem::path& dir,
                                                                       const std::vector<std::string>& names)
{
    const CommandResult exported =
        RunCommand("cd " + Quote(dir) + " && pffexport -d -q -m all -f all -t export " + Quote(pst));
    EXPECT_EQ(exported.status, 0) << exported.output;
    std::map<std::string, std::filesystem::path> items;
    for (const std::filesystem::path& f :
         FilesUnder(dir / "export.export", [&](const std::filesystem::path& p)
                    { return std::find(names.begin(), names.end(), p.filename().string()) != names.end(); }))
    {
        const std::string text = FoldTabs(ReadFileText(f));
        const size_t at = text.find("\nSubject: ");
        if (at != std::string::npos)
            items[text.substr(at + 10, text.find('\n', at + 10) - at - 10)] = f;
    }
    return items;
}

// The value bytes pffexport's ItemValues.txt (the text given) shows for the named property of the id
// ("0x00008215"), as its hex dump's first line ("01"); empty when the item does not hold it.
inline std::string NamedValueBytes(const std::string& itemValues, const std::string& id)
{
    const std::string text = FoldTabs(itemValues);
    const size_t at = text.find("\nMaps to entry type: " + id + "\nValue:\n0x00000000: ");
    if (at == std::string::npos)
        return std::string();
    const size_t from = text.find("0x00000000: ", at) + 12;
    std::string bytes = text.substr(from, text.find('\n', from) - from);
    // The dump's text column follows the bytes after a run of blanks.
    const size_t gap = bytes.find("   ");
    return bytes.substr(0, gap);
}

// readpst's calendar output of the PST (readpst -r into dir/readpst), the files of every calendar folder
// joined; empty, with a test failure, when readpst fails.
inline std::string ReadpstCalendar(const std::filesystem::path& pst, const std::filesystem::path& dir)
{
    const std::filesystem::path out = dir / "readpst";
    std::filesystem::create_directories(out);
    const CommandResult readpst = RunCommand("readpst -r -8 -o " + Quote(out) + " " + Quote(pst));
    EXPECT_EQ(readpst.status, 0) << readpst.output;
    std::string calendar;
    for (const std::filesystem::path& f :
         FilesUnder(out, [](const std::filesystem::path& p) { return p.filename() == "calendar"; }))
        calendar += ReadFileText(f);
    return calendar;
}

// The readpst block of the event whose SUMMARY is subject; empty when there is none.
inline std::string EventBlock(const std::string& calendar, const std::string& subject)
{
    for (const std::string& block : TextBlocks(calendar, "BEGIN:VEVENT"))
        if (block.find("\nSUMMARY:" + subject + "\n") != std::string::npos)
            return block;
    return std::string();
}

// Each (subject, line): the block of the event of that subject holds the line whole.
inline void ExpectEventLines(const std::string& calendar,
                             const std::vector<std::pair<std::string, std::string>>& lines)
{
    for (const auto& [subject, line] : lines)
    {
        const std::string block = EventBlock(calendar, subject);
        EXPECT_FALSE(block.empty()) << subject << " not in\n" << calendar;
        if (!block.empty())
            EXPECT_NE(block.find("\n" + line + "\n"), std::string::npos) << line << "\nin\n" << block;
    }
}

} // namespace velquin::test
