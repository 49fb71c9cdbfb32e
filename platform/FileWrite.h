// The writes of every output file go through here: opening without following links, writing every
// byte, and a fault that tests arm to make those writes fail part-way, as a full disk would. Beside
// them, the one careful read of small files that may have been planted (settings, the resume file).
#pragma once

#include "platform/ByteSink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

namespace velquin
{

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, as a full disk fails with ENOSPC,
// instead of ending the process by SIGXFSZ, whose default is to end it without a word: the writer then
// reports the failure with the file's name. For the whole process: call it before writing output.
void IgnoreFileSizeSignal();

// True for the errors of a file system (or a user's quota) that has no room left: every further file
// written there fails as well, unlike a file that alone is too big (EFBIG).
bool IsOutOfRoom(int error);

// Opens a file for writing, truncated, without following a symbolic link at its place (O_NOFOLLOW);
// with exclusive set it fails when the name exists. Returns the descriptor or -1 (errno set).
int OpenForWriting(const std::filesystem::path& file, bool exclusive, int mode = 0644);

// Writes every byte to the descriptor, retrying short and interrupted writes; 0, or the errno of the
// failure (ENOSPC for a write that made no progress).
int WriteAllToFd(int fd, std::string_view bytes);

// Writes what produce gives to the descriptor, gathering small pieces into writes of a few hundred KiB;
// 0, or the errno of the first write that failed (produce's later pieces are then dropped). An
// exception from produce passes through, with part of the output written.
int WriteProducedToFd(int fd, const ByteProducer& produce);

// The same at a file offset (pwrite): the PST writer places its pages out of order.
int WriteAllToFdAt(int fd, std::string_view bytes, uint64_t offset);

// Starts the disk's copy of a file's written bytes as the file grows, without waiting for it, so that the
// fsync that finishes the file finds only the last part still to write instead of the whole file (the
// system on its own starts late: after half a minute, or when a tenth of memory is waiting). Every
// kStep bytes the copy of all written so far is started; every kStepsPerFlush steps a flush of it to
// the disk (fdatasync) runs on a thread of its own, so that a disk with a cache of its own, or a virtual
// disk whose host keeps the bytes in memory, is not left all of it to do at the end either. Where the
// system has no call for starting the copy (sync_file_range), only the flushes are made.
//
// A flush that cannot be started (no thread to be had) is left to the final fsync.
//
// A flush reports a failed write once, and a later fsync of the same descriptor may then succeed: the
// first failure is kept, and Finish gives it to the owner of the file, which must not name the file as
// good when Finish or its own fsync fails.
class WriteBackStarter
{
public:
    explicit WriteBackStarter(int fd) : m_fd(fd) {}
    // Waits for a flush under way: the descriptor must stay open until then.
    ~WriteBackStarter();
    WriteBackStarter(const WriteBackStarter&) = delete;
    WriteBackStarter& operator=(const WriteBackStarter&) = delete;

    // Counts bytes just written to the file (by the one thread that writes it).
    void Wrote(size_t bytes);
    // Waits for a flush under way; 0, or the errno of the first flush that failed.
    int Finish();

    static constexpr uint64_t kStep = uint64_t(16) << 20;
    static constexpr unsigned kStepsPerFlush = 8;

private:
    const int m_fd;
    uint64_t m_sinceStart = 0;
    unsigned m_nSteps = 0;
    std::thread m_flusher;
    std::atomic<bool> m_bFlushing{false};
    std::atomic<int> m_error{0};
};

// Writes the whole buffer to the file (replacing it); false on any failure, with nothing left behind.
// For scratch files of the run's private folder; output files take WriteFileAtomically.
bool WriteWholeFile(const std::filesystem::path& file, const void* data, size_t size);

// Reads a regular file of at most maxBytes whole into bytes. Never waits on a pipe or device planted
// at the name (O_NONBLOCK; only regular files are read) and never reads without bound. 0, ENOENT for
// no file, EFBIG for a larger one, EINVAL for one that is not regular, or another errno; bytes is
// empty unless 0 is returned. With followLink false a link at the name is not followed (ELOOP): a file
// found in the user's chosen folder is read only where it lies.
int ReadSmallFile(const std::filesystem::path& file, size_t maxBytes, std::string& bytes,
                  bool followLink = true);

// A fault for tests: once budget more bytes have gone through the two writers above, each write fails
// with error (after writing what is left of the budget, as a disk that fills does). Process-wide, for
// every thread; Disarm ends it. Bytes are counted whether or not a fault is armed.
class WriteFault
{
public:
    static void Arm(uint64_t budget, int error);
    static void Disarm();
    // Bytes written through the two writers since the process started.
    static uint64_t BytesWritten();
};

} // namespace velquin
