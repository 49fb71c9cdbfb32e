#include "platform/DocumentSpool.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace velquin
{

namespace
{

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

void DocumentSpool::Append(const void* data, size_t length)
{
    if (!m_file && m_memory.size() + length > m_inMemoryBytes)
    {
        // tmpfile's file has no name (or loses it at once), so nothing is left behind by a crash.
        m_file = std::tmpfile();
        if (!m_file)
            Fail("no temporary file for the document");
        Put(m_memory.data(), m_memory.size());
        std::string().swap(m_memory);
    }
    if (m_file)
        Put(data, length);
    else
        m_memory.append(static_cast<const char*>(data), length);
}

void DocumentSpool::WriteTo(ByteSink& out)
{
    if (!m_file)
    {
        out.Write(m_memory);
        return;
    }
    if (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0)
        Fail("reading the document back");
    std::string chunk(size_t(1) << 20, '\0');
    while (const size_t got = std::fread(chunk.data(), 1, chunk.size(), m_file))
        out.Write(std::string_view(chunk.data(), got));
    if (std::ferror(m_file))
        Fail("reading the document back");
    // Appending goes on at the end, as before.
    if (std::fseek(m_file, 0, SEEK_END) != 0)
        Fail("reading the document back");
}

void DocumentSpool::Clear()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    std::string().swap(m_memory);
}

void DocumentSpool::Put(const void* data, size_t length)
{
    if (length && std::fwrite(data, 1, length, m_file) != length)
        Fail("writing the document aside");
}

} // namespace velquin
