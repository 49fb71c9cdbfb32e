// Generates the benchmarks' mailboxes from a fixed seed, and reads their messages back one at a time.
#pragma once

#include "records/MailRecords.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace velquin::bench
{

// The message shapes the benchmarks time. Each keeps the exact bytes it had when its figures were first
// taken (same seed and size, same file), so figures stay comparable from one commit to the next.
enum class MboxKind
{
    Text,       // 2-7 KB of text, no attachment (PST writer, text-heavy)
    Attachment, // a short text and one 1-4 MB base64 attachment (PST writer, attachment-heavy)
    Everyday,   // a few KB of text, one in ten with a 20-200 KB attachment (savers, t1)
    Large,      // a few KB of text and one 1-4 MB attachment (savers, t2)
};

// Yields the messages of one generated mailbox in order, each with its From_ line and a blank line after.
class MboxGenerator
{
public:
    MboxGenerator(unsigned seed, MboxKind kind);

    std::string NextMessage();

    // Writes messages until at least `bytes` are written; false when the file cannot be written whole.
    static bool WriteFile(const std::filesystem::path& file, uint64_t bytes, unsigned seed, MboxKind kind);

private:
    std::string Words(int count);
    std::string Base64Lines(size_t bytes);
    std::string WriterMessage(bool attach);
    std::string SaverMessage(bool large);

    std::mt19937 m_rng;
    MboxKind m_kind;
    int m_n = 0;
};

// Reads [nStart, nStart + nLength) of the file open as fd into buffer (reused from message to message, so
// memory stays at the largest message instead of the whole file); false on a short or failed read.
bool ReadExtent(int fd, const FileScanDetail& extent, std::string& buffer);

// Processor seconds (user and system) this process has used so far: on a machine shared with other work
// the wall clock also counts the time the process waited for a core.
double ProcessSeconds();

} // namespace velquin::bench
