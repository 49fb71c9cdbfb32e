// Whole files for the tests' checks.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velquin::test
{

// The file's bytes as they stand; empty when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes the bytes as the whole file.
inline void WriteFileText(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file below root by its path below root, with its bytes: what a save wrote there.
inline std::map<std::string, std::string> FileBytesBelow(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] = ReadFileText(entry.path());
    return files;
}

// Every entry below the folder with its bytes (a file's) and its modification time: equal before and
// after only when nothing there was written, made, removed or even touched.
inline std::map<std::string, std::string> FolderState(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        struct stat st
        {
        };
        ::lstat(entry.path().c_str(), &st);
        state[std::filesystem::relative(entry.path(), folder).string()] =
            (entry.is_regular_file() ? ReadFileText(entry.path()) : std::string("<dir>")) + "@" +
            std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return state;
}

// The text from each occurrence of begin to the next (the items of a reader's text output, one
// "BEGIN:VCARD" or "Distribution list:" each).
inline std::vector<std::string> TextBlocks(const std::string& text, const std::string& begin)
{
    std::vector<std::string> blocks;
    for (size_t at = text.find(begin); at != std::string::npos;)
    {
        const size_t next = text.find(begin, at + begin.size());
        blocks.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return blocks;
}

} // namespace velquin::test
