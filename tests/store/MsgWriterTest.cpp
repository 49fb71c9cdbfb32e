// The .msg layout read back through libgsf's compound-file reader: property stream headers, value
// streams, the named property map; and writes that fail leave the old file alone.
#include "msg/MsgWriter.h"
#include "mime/EmlImporter.h"
#include "platform/CRdoError.h"
#include "platform/TextConv.h"
#include "support/MailFixtures.h"
#include "support/TempDir.h"

#include <fstream>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace velquin;

namespace
{

const std::filesystem::path kFixtures = std::filesystem::path(VELQUIN_FIXTURES) / "store";

// A compound file opened from memory; Stream("a/b/c") gives a stream's bytes, nullopt when missing.
class CompoundFile
{
public:
    explicit CompoundFile(const std::string& bytes) : m_bytes(bytes)
    {
        GsfInput* input =
            gsf_input_memory_new(reinterpret_cast<const guint8*>(m_bytes.data()), m_bytes.size(), FALSE);
        m_root = gsf_infile_msole_new(input, nullptr);
        g_object_unref(input);
    }
    ~CompoundFile()
    {
        if (m_root)
            g_object_unref(m_root);
    }
    bool Valid() const { return m_root != nullptr; }

    std::optional<std::string> Stream(const std::string& path) const
    {
        GsfInfile* dir = m_root;
        g_object_ref(dir);
        std::stringstream parts(path);
        std::string part;
        std::vector<std::string> names;
        while (std::getline(parts, part, '/'))
            names.push_back(part);
        for (size_t i = 0; i < names.size(); ++i)
        {
            GsfInput* child = gsf_infile_child_by_name(dir, names[i].c_str());
            g_object_unref(dir);
            if (!child)
                return std::nullopt;
            if (i + 1 == names.size())
            {
                const size_t size = size_t(gsf_input_size(child));
                std::string out(size, '\0');
                if (size && !gsf_input_read(child, size, reinterpret_cast<guint8*>(out.data())))
                    out.clear();
                g_object_unref(child);
                return out;
            }
            dir = GSF_INFILE(child);
        }
        return std::nullopt;
    }

private:
    std::string m_bytes;
    GsfInfile* m_root = nullptr;
};

uint32_t Le32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// The (tag, size-or-value low word) entries of a property stream after its header.
std::map<uint32_t, uint32_t> Entries(const std::string& stream, size_t header)
{
    std::map<uint32_t, uint32_t> out;
    for (size_t at = header; at + 16 <= stream.size(); at += 16)
        out[Le32(stream, at)] = Le32(stream, at + 8);
    return out;
}

} // namespace

TEST(MsgWriter, PropertyStreamsValueStreamsAndHeaders)
{
    EmlImporter importer;
    MapiMessage m = importer.ImportFile(kFixtures / "embedded.eml");
    m.Props().Set(PROP_TAG(PT_STRING8, 0x3FFA), MapiValue::String8("Grüße")); // stored as Unicode
    m.SetNamed(MapiNamedProperty::ByName(*MapiGuid::Parse(PS_PUBLIC_STRINGS), "Keywords"),
               MapiValue::MvUnicode({"red", "blue"}));
    CompoundFile file(BuildMsgFile(m));
    ASSERT_TRUE(file.Valid());

    struct Case
    {
        const char* stream;
        size_t header;
    };
    const Case headers[] = {
        {"__properties_version1.0", 32},
        {"__recip_version1.0_#00000000/__properties_version1.0", 8},
        {"__attach_version1.0_#00000000/__properties_version1.0", 8},
        {"__attach_version1.0_#00000000/__substg1.0_3701000D/__properties_version1.0", 24}};
    for (const Case& c : headers)
    {
        auto s = file.Stream(c.stream);
        ASSERT_TRUE(s) << c.stream;
        EXPECT_EQ((s->size() - c.header) % 16, 0u) << c.stream;
    }
    const std::string top = *file.Stream("__properties_version1.0");
    EXPECT_EQ(Le32(top, 8), 1u);  // next recipient id
    EXPECT_EQ(Le32(top, 12), 1u); // next attachment id
    EXPECT_EQ(Le32(top, 16), 1u); // recipients
    EXPECT_EQ(Le32(top, 20), 1u); // attachments
    const auto entries = Entries(top, 32);
    // Texts: the size counts the terminator that the stream leaves out.
    const std::string subject = *file.Stream("__substg1.0_0037001F");
    EXPECT_EQ(subject.size(), 2 * std::string("Fwd: Inner message").size());
    EXPECT_EQ(entries.at(PR_SUBJECT), subject.size() + 2);
    EXPECT_EQ(file.Stream("__substg1.0_3FFA001F")->size(), 10u);
    EXPECT_EQ(entries.at(PR_MESSAGE_FLAGS), uint32_t(MSGFLAG_READ | MSGFLAG_HASATTACH));
    // The embedded message's entry.
    const auto attachEntries =
        Entries(*file.Stream("__attach_version1.0_#00000000/__properties_version1.0"), 8);
    EXPECT_EQ(attachEntries.at(PR_ATTACH_DATA_OBJ), 0xFFFFFFFFu);
    EXPECT_EQ(attachEntries.at(PR_ATTACH_METHOD), uint32_t(ATTACH_EMBEDDED_MSG));

    // The named property: string name in PS_PUBLIC_STRINGS (GUID index 2), first id 0x8000.
    const std::string entry = *file.Stream("__nameid_version1.0/__substg1.0_00030102");
    ASSERT_EQ(entry.size(), 8u);
    EXPECT_EQ(Le32(entry, 0), 0u); // offset into the string stream
    EXPECT_EQ(Le32(entry, 4), (0u << 16) | 2u << 1 | 1u);
    const std::string strings = *file.Stream("__nameid_version1.0/__substg1.0_00040102");
    EXPECT_EQ(Le32(strings, 0), 16u); // "Keywords" in UTF-16
    EXPECT_EQ(strings.size() % 4, 0u);
    EXPECT_TRUE(file.Stream("__nameid_version1.0/__substg1.0_00020102"));
    const std::string lengths = *file.Stream("__substg1.0_8000101F");
    EXPECT_EQ(lengths.size(), 8u);
    EXPECT_EQ(Le32(lengths, 0), 8u); // "red" + terminator in UTF-16
    EXPECT_EQ(file.Stream("__substg1.0_8000101F-00000001")->size(), 10u);
}

// A write that cannot complete leaves the file that was there untouched and no stray file beside it.
TEST(MsgWriter, FailedWritesLeaveNothingBehind)
{
    test::TempDir dir;
    const auto target = dir / "kept.msg";
    {
        std::ofstream(target) << "old content";
    }
    MapiMessage broken;
    broken.Props().SetText(PROP_TAG(PT_UNICODE, 0x8001), "a named id with no name");
    EXPECT_THROW(WriteMsgFile(broken, target), CRdoError);

    std::filesystem::permissions(dir.Path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    MapiMessage fine;
    fine.Props().SetText(PR_SUBJECT, "fine");
    if (::geteuid() != 0) // root ignores the permission, so the full-disk case is only real for users
    {
        EXPECT_THROW(WriteMsgFile(fine, target), CRdoError);
    }
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);

    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old content");
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

// Texts long enough to be encoded straight into the file are the UTF-16 of the text, as short ones are,
// with the entry's size counting the terminator.
TEST(MsgWriter, LongTextsAreTheirUtf16)
{
    // 2.5 MB: the file is written a MiB of text at a time, so pieces end inside the text.
    for (size_t size : {size_t(1000), size_t(70000), size_t(300001), size_t(2500001)})
    {
        SCOPED_TRACE(size);
        const std::string body = test::LongMixedText(size);
        MapiMessage m;
        m.Props().SetText(PR_SUBJECT, "Long");
        m.Props().SetText(PR_BODY, body);
        CompoundFile file(BuildMsgFile(m));
        ASSERT_TRUE(file.Valid());
        const std::u16string units = Utf8ToUtf16(body);
        const std::string stream = *file.Stream("__substg1.0_1000001F");
        ASSERT_EQ(stream.size(), 2 * units.size());
        for (size_t i = 0; i < units.size(); ++i)
            ASSERT_EQ(uint16_t(uint8_t(stream[2 * i]) | uint8_t(stream[2 * i + 1]) << 8), uint16_t(units[i]))
                << i;
        EXPECT_EQ(Entries(*file.Stream("__properties_version1.0"), 32).at(PR_BODY), stream.size() + 2);
    }
}
