// The compound-file writer alone, read back by three readers that are not ours: libgsf's MS-OLE reader
// (every stream's bytes), python's olefile in strict mode (listing, sizes, CRCs and sibling order) and
// olecfinfo; plus the header facts that decide the layout (version, FAT and DIFAT sector counts).
#include "RunTool.h"
#include "msg/CCompoundFileWriter.h"
#include "platform/CRdoError.h"
#include "support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>

using namespace velquin;
using Version = CCompoundFileWriter::Version;

namespace
{

const std::filesystem::path kChecker = std::filesystem::path(VELQUIN_SOURCE_DIR) / "tests/store/check_cfb.py";

uint32_t Le32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// Builds a file and remembers what each reader must find: "a/b/" for a storage, "a/b/c" -> bytes.
class Builder
{
public:
    uint32_t Storage(uint32_t parent, const std::string& name)
    {
        const std::string path = m_paths[parent] + name + "/";
        const uint32_t id = m_file.AddStorage(parent, name);
        m_paths[id] = path;
        m_storages.insert(path);
        return id;
    }
    void Stream(uint32_t parent, const std::string& name, size_t size)
    {
        std::string bytes(size, '\0');
        uint32_t x = uint32_t(m_streams.size() * 2654435761u + size);
        for (char& c : bytes)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        const std::string path = m_paths[parent] + name;
        m_streams[path] = bytes;
        if (m_streams.size() % 2)
            m_file.AddStream(parent, name, bytes);
        else
            m_file.AddStreamView(parent, name, m_streams[path]); // map nodes never move
    }

    CCompoundFileWriter m_file;
    std::map<uint32_t, std::string> m_paths{{CCompoundFileWriter::kRoot, ""}};
    std::set<std::string> m_storages;
    std::map<std::string, std::string> m_streams;
};

// The stream's bytes through libgsf; nullopt when the path is missing.
std::optional<std::string> GsfStream(GsfInfile* root, const std::string& path)
{
    GsfInfile* dir = root;
    g_object_ref(dir);
    size_t from = 0;
    while (true)
    {
        const size_t slash = path.find('/', from);
        const std::string name =
            path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        GsfInput* child = gsf_infile_child_by_name(dir, name.c_str());
        g_object_unref(dir);
        if (!child)
            return std::nullopt;
        if (slash == std::string::npos)
        {
            std::string out(size_t(gsf_input_size(child)), '\0');
            if (!out.empty() && !gsf_input_read(child, out.size(), reinterpret_cast<guint8*>(out.data())))
                out = "<unreadable>";
            g_object_unref(child);
            return out;
        }
        dir = GSF_INFILE(child);
        from = slash + 1;
    }
}

// The interpreter that has olefile: Debian's package installs it for the system python.
std::string OlefilePython()
{
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (test::RunTool({python, "-c", "import olefile"}).exitCode == 0)
            return python;
    return {};
}

struct Case
{
    const char* id;
    Version version;
    std::function<void(Builder&)> fill;
    uint16_t majorVersion;
    bool difat; // more than 109 FAT sectors
};

} // namespace

// Streams on both sides of every size boundary (mini sector, sector, mini-stream cutoff), both
// versions, deep and wide storages whose names need the format's order, and files big enough for DIFAT
// sectors: every reader sees exactly the streams and bytes that went in.
TEST(CompoundFileWriter, ReadersSeeEveryStreamAndByte)
{
    const std::vector<size_t> sizes = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 8193};
    const auto boundaries = [&](Builder& b)
    {
        for (size_t size : sizes)
            b.Stream(CCompoundFileWriter::kRoot, "s" + std::to_string(size), size);
    };
    const Case cases[] = {
        {"empty", Version::Auto, [](Builder&) {}, 3, false},
        {"boundaries-v3", Version::Auto, boundaries, 3, false},
        {"boundaries-v4", Version::V4, boundaries, 4, false},
        {"many-storages", Version::Auto,
         [](Builder& b)
         {
             // Mixed case and lengths: "B" sorts before "aa" (shorter), "a" and "B" compare upper-cased.
             for (const char* name : {"aa", "B", "a", "Zz", "_x", "yY", "__substg1.0_0037001F"})
                 b.Stream(CCompoundFileWriter::kRoot, name, 10);
             for (int i = 0; i < 12; ++i)
             {
                 char name[40];
                 std::snprintf(name, sizeof name, "__recip_version1.0_#%08X", i);
                 const uint32_t outer = b.Storage(CCompoundFileWriter::kRoot, name);
                 const uint32_t inner = b.Storage(outer, "__substg1.0_3701000D");
                 b.Storage(inner, "empty storage");
                 for (int k = 0; k < 40; ++k)
                 {
                     std::snprintf(name, sizeof name, "__substg1.0_%08X", 0x10000 * k + i);
                     b.Stream(k % 2 ? outer : inner, name, size_t(k * 137 + i * 11) % 5000);
                 }
             }
         },
         3, false},
        // 8 MiB needs 129 FAT sectors (one DIFAT sector), 17 MiB needs 274 (two).
        {"difat-one", Version::Auto,
         [](Builder& b)
         {
             b.Stream(CCompoundFileWriter::kRoot, "big", 8 << 20);
             b.Stream(CCompoundFileWriter::kRoot, "small", 100);
         },
         3, true},
        {"difat-two", Version::V3, [](Builder& b) { b.Stream(CCompoundFileWriter::kRoot, "big", 17 << 20); },
         3, true},
    };
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    const std::string python = OlefilePython();
    if (python.empty())
        std::cout << "olefile is not installed: libgsf and olecfinfo read the files alone\n";
    test::TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Builder b;
        c.fill(b);
        const std::string bytes = b.m_file.Finish(c.version);

        EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
        EXPECT_EQ(uint8_t(bytes[26]), c.majorVersion);
        const size_t sectorSize = c.majorVersion == 3 ? 512 : 4096;
        EXPECT_EQ(bytes.size() % sectorSize, 0u);
        EXPECT_EQ(Le32(bytes, 44) > 109, c.difat) << "FAT sectors " << Le32(bytes, 44);
        EXPECT_EQ(Le32(bytes, 72), c.difat ? (Le32(bytes, 44) - 109 + 126) / 127 : 0u);

        GsfInput* input =
            gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), FALSE);
        GsfInfile* root = gsf_infile_msole_new(input, nullptr);
        g_object_unref(input);
        ASSERT_NE(root, nullptr);
        for (const auto& [path, expected] : b.m_streams)
        {
            const auto actual = GsfStream(root, path);
            ASSERT_TRUE(actual) << path;
            EXPECT_TRUE(*actual == expected) << path << " differs (" << actual->size() << " bytes read)";
        }
        g_object_unref(root);

        const auto file = dir / (std::string(c.id) + ".cfb");
        std::ofstream(file, std::ios::binary) << bytes;
        const test::ToolResult listing = test::RunTool({"olecfinfo", file.string()});
        EXPECT_EQ(listing.exitCode, 0) << listing.output;

        if (python.empty())
            continue;
        std::string expected;
        std::vector<std::string> lines(b.m_storages.begin(), b.m_storages.end());
        for (const auto& [path, content] : b.m_streams)
        {
            char crc[16];
            std::snprintf(crc, sizeof crc, "%08x", Crc32(content));
            lines.push_back(path + "\t" + std::to_string(content.size()) + "\t" + crc);
        }
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines)
            expected += line + "\n";
        const test::ToolResult olefile = test::RunTool({python, kChecker.string(), file.string()});
        EXPECT_EQ(olefile.exitCode, 0) << olefile.output;
        EXPECT_EQ(olefile.output, expected);
    }
}

// Names the format cannot hold and entries it cannot tell apart are refused with WriteFailed, never
// written as a file that readers would reject or read wrongly.
TEST(CompoundFileWriter, RefusesWhatTheFormatCannotHold)
{
    struct Bad
    {
        const char* id;
        std::function<void(CCompoundFileWriter&)> fill;
    };
    const Bad cases[] = {
        {"empty name", [](CCompoundFileWriter& f) { f.AddStream(0, "", "x"); }},
        {"32 characters", [](CCompoundFileWriter& f) { f.AddStream(0, std::string(32, 'a'), "x"); }},
        {"slash", [](CCompoundFileWriter& f) { f.AddStorage(0, "a/b"); }},
        {"control character", [](CCompoundFileWriter& f) { f.AddStream(0, "a\nb", "x"); }},
        {"non-ASCII", [](CCompoundFileWriter& f) { f.AddStream(0, "caf\xC3\xA9", "x"); }},
        {"unknown parent", [](CCompoundFileWriter& f) { f.AddStream(7, "a", "x"); }},
        {"stream as parent",
         [](CCompoundFileWriter& f)
         {
             f.AddStream(0, "a", "x");
             f.AddStream(1, "b", "x");
         }},
        {"same name, other case",
         [](CCompoundFileWriter& f)
         {
             const uint32_t s = f.AddStorage(0, "dir");
             f.AddStream(s, "Name", "x");
             f.AddStream(s, "NAME", "y");
             (void)f.Finish();
         }},
    };
    for (const Bad& c : cases)
    {
        CCompoundFileWriter file;
        try
        {
            c.fill(file);
            ADD_FAILURE() << c.id << ": accepted";
        }
        catch (const CRdoError& e)
        {
            EXPECT_EQ(e.GetCode(), CRdoError::Code::WriteFailed) << c.id;
        }
    }
    // The longest name the format holds, 31 characters, is fine.
    CCompoundFileWriter file;
    file.AddStream(0, std::string(31, 'a'), "x");
    EXPECT_NO_THROW((void)file.Finish());
}
