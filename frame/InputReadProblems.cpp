// The reasons a chosen input could not be read.
#include "frame/InputReadProblems.h"

#include "platform/InputFolder.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

constexpr size_t kNamedFiles = 5;
// Folders a search for the unreadable one looks at before it gives up: a big tree with nothing to read
// is searched no further than this, on the window's thread.
constexpr size_t kMaxFoldersLooked = 20000;

std::string FolderProblem(const fs::path& folder, const std::string& reason)
{
    return "The folder " + folder.string() + " could not be read: " + reason;
}

} // namespace

std::string UnreadableFilesText(const SourceSelection& selection)
{
    std::string text;
    const auto& files = selection.m_arrUnreadableFiles;
    for (size_t i = 0; i < files.size() && i < kNamedFiles; ++i)
    {
        const size_t colon = files[i].rfind(": ");
        text += "\nThe file " + files[i].substr(0, colon) + " could not be read" +
                (colon == std::string::npos ? std::string() : files[i].substr(colon));
    }
    if (files.size() > kNamedFiles)
        text += "\n... and " + std::to_string(files.size() - kNamedFiles) + " more";
    return text;
}

std::string InputReadProblem(const fs::path& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return "The path " + path.string() + " could not be read: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return "The file " + path.string() + " could not be read: " + std::strerror(errno);
        ::close(fd);
        return {};
    }
    std::deque<fs::path> folders{path};
    for (size_t looked = 0; !folders.empty() && looked < kMaxFoldersLooked; ++looked)
    {
        const fs::path folder = folders.front();
        folders.pop_front();
        std::error_code error;
        const std::vector<InputEntry> entries = ListInputFolder(folder, &error);
        if (error)
            return FolderProblem(folder, error.message());
        for (const InputEntry& entry : entries)
            if (entry.nKind == InputEntryKind::Folder)
                folders.push_back(folder / entry.strName);
    }
    return {};
}

} // namespace velquin
