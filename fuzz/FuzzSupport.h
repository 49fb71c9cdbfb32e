// Pieces the harnesses share: GLib criticals made fatal, a private file that a reader can open by path,
// and a window stand-in that keeps the folders a scan inserts. Header-only, because every fuzz/*.cpp is
// built as a program of its own.
#pragma once

#include "state/IFrameServices.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace velquin::fuzz
{

// A GMime call given a bad argument only logs a critical and goes on with a NULL; under fuzzing such a
// critical is a fault of ours, so it must stop the run like a crash instead of scrolling past.
inline void MakeGLibCriticalsFatal()
{
    static const bool once = []
    {
        g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FATAL_MASK));
        return true;
    }();
    (void)once;
}

// The lowest free descriptor: a run that leaves one open (a leak the sanitizers do not see) ends with a
// higher one than it started with.
inline int LowestFreeDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd;
}

// One file in a private folder of the process, rewritten with each input. A real file rather than a
// memfd's /proc path: the readers refuse links and other files that are not regular.
class FuzzInputFile
{
public:
    explicit FuzzInputFile(const std::string& name)
    {
        std::string dir = (std::filesystem::temp_directory_path() / "velquin-fuzz-XXXXXX").string();
        if (!::mkdtemp(dir.data()))
            std::abort();
        m_dir = dir;
        m_path = m_dir / name;
    }
    ~FuzzInputFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    const std::filesystem::path& Folder() const { return m_dir; }
    const std::filesystem::path& Path() const { return m_path; }

    // Replaces the file's bytes, then makes it fileSize bytes long (zeros past the data, written as a hole);
    // aborts when that fails, since a harness on a stale file finds nothing.
    const std::filesystem::path& Write(const uint8_t* data, size_t size, uint64_t fileSize = 0) const
    {
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            std::abort();
        size_t done = 0;
        while (done < size)
        {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0)
                std::abort();
            done += static_cast<size_t>(n);
        }
        if (fileSize > size && ::ftruncate(fd, static_cast<off_t>(fileSize)) != 0)
            std::abort();
        ::close(fd);
        return m_path;
    }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_path;
};

// The window as a scan sees it: each folder inserted is kept (its path checked by the harness) and gets
// the next item number; everything else is dropped.
class NodeFrame : public IFrameServices
{
public:
    TreeItem AddFolderToTree(const stParentChildRelationShip& folder) override
    {
        paths.push_back(folder.strPath);
        return static_cast<TreeItem>(paths.size());
    }
    TreeItem AddScanRootItem() override { return 0; }
    void AddLogLine(const std::string&) override {}
    void AddLogWarning(const std::string&) override {}
    void UpdateProgress() override {}
    void AddMailRow(std::unique_ptr<MailItemDetail>, int) override {}
    void PreviewReady(const PreviewResult&) override {}
    int ShowMessageBox(const std::string&, const std::string&, MessageIcon, bool) override { return 1; }
    void ShowMessageDialog(const std::string&, const std::string&, MessageIcon) override {}
    void JobFinished(JobEnd) override {}

    std::vector<std::string> paths;
};

} // namespace velquin::fuzz
