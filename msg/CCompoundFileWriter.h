// A compound file ([MS-CFB]) written in one pass: storages and streams are collected, then laid out and
// serialised, into one buffer or streamed into a sink.
#pragma once

#include "platform/ByteSink.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

class CCompoundFileWriter
{
public:
    // Version 3 has 512-byte sectors; version 4 has 4096-byte sectors and 64-bit stream sizes.
    enum class Version
    {
        Auto, // version 3 while the file stays below 2 GiB (where version 3 readers stop), else 4
        V3,
        V4,
    };

    static constexpr uint32_t kRoot = 0; // the id of the root storage

    // rootClassId: the 16 CLSID bytes of the root storage in disk order, or nullptr for the null CLSID.
    explicit CCompoundFileWriter(const uint8_t* rootClassId = nullptr);

    // Adds a storage below parent and returns its id. Names are 1..31 printable ASCII characters
    // without '/', '\\', ':' or '!'; throws CRdoError (WriteFailed) for any other name or parent.
    uint32_t AddStorage(uint32_t parent, std::string_view name);
    // Adds a stream that owns its bytes.
    void AddStream(uint32_t parent, std::string_view name, std::string bytes);
    // Adds a stream over bytes that the caller keeps unchanged until Finish has returned.
    void AddStreamView(uint32_t parent, std::string_view name, std::string_view bytes);
    // Adds a stream of the UTF-16LE form of UTF-8 text that the caller keeps unchanged until Finish has
    // returned: the text is encoded straight into the file, never held whole as UTF-16 beside it.
    // Returns the stream's size.
    uint64_t AddUtf16StreamView(uint32_t parent, std::string_view name, std::string_view utf8);

    // The whole file. Throws CRdoError (WriteFailed) when two entries of one storage have the same name
    // (case-insensitively) or the file cannot be expressed in the chosen version.
    std::string Finish(Version version = Version::Auto) const;
    // The same into out, whose earlier content is replaced: a caller that writes many files keeps one
    // buffer, so its memory is not fetched from the system and faulted in again for every file.
    void FinishInto(std::string& out, Version version = Version::Auto) const;
    // The same written into sink as it is laid out: the big streams go from their owners' bytes into the
    // sink, so the file is never held whole beside them.
    void FinishTo(ByteSink& sink, Version version = Version::Auto) const;

private:
    struct Entry
    {
        std::u16string name;
        uint8_t type = 0; // 1 storage, 2 stream, 5 root
        std::string_view data;
        bool utf16 = false; // data is UTF-8 text; the stream is its UTF-16LE form, size bytes long
        uint64_t size = 0;
        std::vector<uint32_t> children; // storages only
    };

    uint32_t Add(uint32_t parent, std::string_view name, uint8_t type, std::string_view data);
    // A stream of its own sectors, with the rest of its last sector.
    static void WriteStream(ByteSink& sink, const Entry& e, uint64_t sectorSize);

    std::vector<Entry> m_entries;
    std::deque<std::string> m_owned; // a deque never moves its elements, so views into them stay valid
    uint8_t m_classId[16] = {};
};

} // namespace velquin
