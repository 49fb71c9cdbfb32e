// Commit of output files: whole under their name, or not there at all.
#include "platform/AtomicFile.h"

#include "platform/CRdoError.h"
#include "platform/FileWrite.h"

#include <cerrno>
#include <cstring>

namespace velquin
{

bool UnnamedOutputFile::Create(const std::filesystem::path& folder, std::string_view bytes,
                               const char* operation)
{
    return Create(
        folder, [bytes](ByteSink& sink) { sink.Write(bytes); }, operation);
}

bool UnnamedOutputFile::Create(const std::filesystem::path& folder, const ByteProducer& produce,
                               const char* operation)
{
    // A second Create while a file is open returns false and leaves that first file as it is.
    if (m_file.IsOpen())
        return false;
    // Kept so that a failure in TakeName names the same operation.
    m_pOperation = operation;
    if (m_file.OpenUnnamed(folder) != 0)
        return false; // no unnamed files here; a folder that cannot be written fails the usual way
    int error = 0;
    // An exception from produce discards the unnamed file before passing on, so nothing is left
    // behind.
    try
    {
        error = WriteProducedToFd(m_file.Fd(), produce);
    }
    catch (...)
    {
        m_file.Discard();
        throw;
    }
    if (error)
    {
        m_file.Discard();
        // The message names the folder, or "." when folder is empty, which means the current
        // directory.
        throw CRdoError(CRdoError::Code::WriteFailed, operation,
                        std::string("cannot write (") + std::strerror(error) + ") a file in " +
                            (folder.empty() ? std::string(".") : folder.string()),
                        error);
    }
    return true;
}

bool UnnamedOutputFile::TakeName(const std::filesystem::path& path)
{
    // Without an open file, EBADF counts as a failure, so TakeName before a successful Create
    // throws instead of returning false.
    const int error = m_file.IsOpen() ? m_file.Name(path, false) : EBADF;
    // EEXIST alone means the name is taken; false lets the caller try another name.
    if (error == EEXIST)
        return false;
    if (error != 0)
        throw CRdoError(CRdoError::Code::WriteFailed, m_pOperation,
                        std::string("cannot name (") + std::strerror(error) + ") " + path.string(), error);
    return true;
}

void CommitFileAtomically(const std::filesystem::path& target, std::string_view bytes, const char* operation)
{
    CommitFileAtomically(
        target, [bytes](ByteSink& sink) { sink.Write(bytes); }, operation);
}

void CommitFileAtomically(const std::filesystem::path& target, const ByteProducer& produce,
                          const char* operation)
{
    int systemError = 0;
    // WriteFileAtomically reports through a message, which is empty on success, and puts the errno
    // into systemError for the thrown CRdoError.
    if (std::string error = WriteFileAtomically(target, produce, 0644, &systemError); !error.empty())
        throw CRdoError(CRdoError::Code::WriteFailed, operation, error, systemError);
}

} // namespace velquin
