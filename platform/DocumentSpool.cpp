// Holds a document in memory until it outgrows its share, then moves it to an unnamed file of the run's
// private folder and writes it out from there.
#include "platform/DocumentSpool.h"

#include "platform/FileWrite.h"
#include "platform/ReadFully.h"
#include "platform/TempFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace velquin
{

namespace
{

[[noreturn]] void Fail(const char* what, int error)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

} // namespace

void DocumentSpool::Append(const void* data, size_t length)
{
    m_memory.append(static_cast<const char*>(data), length);
    if (m_memory.size() <= m_inMemoryBytes)
        return;
    if (!m_file.IsOpen())
    {
        // In the run's private folder, which a crashed run's successor sweeps away.
        const std::filesystem::path folder = TempFolders::Instance().RunFolder();
        if (folder.empty())
            Fail("no temporary folder for the document", ENOENT);
        if (const int error = m_file.Open(folder, 0600))
            Fail("no temporary file for the document", error);
    }
    // The memory is the file's write buffer from now on: the PDF surface hands over small pieces.
    if (const int error = WriteAllToFd(m_file.Fd(), m_memory))
        Fail("writing the document aside", error);
    m_fileBytes += m_memory.size();
    m_memory.clear();
}

void DocumentSpool::WriteTo(ByteSink& out)
{
    if (m_fileBytes > 0)
    {
        std::string chunk(size_t(1) << 20, '\0');
        for (uint64_t at = 0; at < m_fileBytes;)
        {
            const size_t want = size_t(std::min<uint64_t>(chunk.size(), m_fileBytes - at));
            int error = 0;
            if (ReadFully(m_file.Fd(), chunk.data(), want, at, &error) != want)
                Fail("reading the document back", error ? error : EIO);
            out.Write(std::string_view(chunk.data(), want));
            at += want;
        }
    }
    out.Write(m_memory);
}

void DocumentSpool::Clear()
{
    m_file.Discard();
    m_fileBytes = 0;
    std::string().swap(m_memory);
}

} // namespace velquin
