// Where a document made piece by piece waits until it is whole: small ones in memory, a big one (a long
// mail as PDF runs to thousands of pages) in an unnamed file of the run's private folder, so its bytes are
// not held in memory beside the mail they come from.
#pragma once

#include "platform/ByteSink.h"
#include "platform/OutputFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velquin
{

class DocumentSpool
{
public:
    explicit DocumentSpool(size_t inMemoryBytes = size_t(1) << 20) : m_inMemoryBytes(inMemoryBytes) {}
    DocumentSpool(const DocumentSpool&) = delete;
    DocumentSpool& operator=(const DocumentSpool&) = delete;

    // Takes the next bytes; throws std::runtime_error when the temporary file cannot take them.
    void Append(const void* data, size_t length);
    // Every byte appended so far, in order, into out; throws std::runtime_error on a read error.
    void WriteTo(ByteSink& out);
    // Forgets everything; the temporary file, if any, is gone with it.
    void Clear();

    bool IsInFile() const { return m_file.IsOpen(); }

private:
    size_t m_inMemoryBytes;
    // The document's bytes while it is small; once it has a file, those not yet written there.
    std::string m_memory;
    OutputFile m_file; // never named: destroying it removes every trace
    uint64_t m_fileBytes = 0;
};

} // namespace velquin
