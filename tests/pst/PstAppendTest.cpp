// Existing PSTs: adding folders and messages keeps everything already in the file (ours and Outlook's
// samples, read back by readpst, pffexport and pst-extractor), passwords are checked, and files we cannot add
// to safely are refused and left exactly as they were.
#include "PstReadBack.h"
#include "mapi/IMessageStore.h"
#include "platform/CRdoError.h"
#include "pst/CPstFileReader.h"
#include "pst/CPstNameMap.h"
#include "pst/PstProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace velquin;
using namespace velquin::test;

namespace
{
namespace fs = std::filesystem;

const fs::path kCorpus = fs::path("/work/shared/corpus/pst/pstsdk");
const MapiNamedProperty kOldName =
    MapiNamedProperty::ByName(*MapiGuid::Parse(PS_PUBLIC_STRINGS), "x-old-tag");
const MapiNamedProperty kNewName = MapiNamedProperty::ById(*MapiGuid::Parse(PSETID_Common), 0x85B0);

MapiMessage Mail(const std::string& subject, const MapiNamedProperty* named = nullptr)
{
    MapiMessage m;
    m.Props().SetText(PR_MESSAGE_CLASS, "IPM.Note");
    m.Props().SetText(PR_SUBJECT, subject);
    m.Props().SetText(PR_BODY, "Body of " + subject);
    m.Props().SetText(PR_SENDER_NAME, "Ann Sender");
    m.Props().SetText(PR_SENDER_EMAIL_ADDRESS, "ann@example.org");
    m.Props().SetText(PR_SENDER_ADDRTYPE, "SMTP");
    m.Props().SetTime(PR_CLIENT_SUBMIT_TIME, 132000000000000000ull);
    m.Props().SetLong(PR_MESSAGE_FLAGS, MSGFLAG_READ);
    m.AddRecipient(MAPI_TO, "Bob Receiver", "bob@example.org");
    if (named)
        m.Props().SetText(PROP_TAG(PT_UNICODE, m.NamedPropertyId(*named)), "named value");
    return m;
}

void WritePst(const fs::path& path, const std::string& folder, int count, const std::string& password = {})
{
    auto store = OpenPstStore(path, password);
    IMessageFolder* f = store->RootFolder()->AddSubfolder(folder, "IPF.Note");
    for (int i = 0; i < count; ++i)
        f->SaveMessage(Mail("Old " + std::to_string(i), &kOldName), 0);
    store->LogOff();
}

// The id a file's name-to-id map gives a name, and whether that name was in the map already.
std::pair<uint16_t, bool> MappedId(const fs::path& path, const MapiNamedProperty& name)
{
    CPstFileReader file(path);
    auto node = file.FindNode(pst::kNidNameToIdMap);
    CPstNameMap map;
    map.Load(file, node->bidData, node->bidSub);
    uint16_t id = map.IdFor(name);
    return {id, !map.HasNewNames()};
}

size_t CountWithPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&prefix](const std::string& l)
                                             { return l.find(prefix) != std::string::npos; }));
}

} // namespace

// A protected PST opens only with its password; the typed probe tells the dialog which case it is, and
// neither the probe nor the errors ever carry the password. Opening and logging off without adding
// anything leaves the file byte for byte as it was.
TEST(PstAppend, PasswordOpensOnlyWithTheRightOne)
{
    TempDir dir;
    const fs::path locked = dir.Path() / "locked.pst";
    const fs::path open = dir.Path() / "open.pst";
    WritePst(locked, "Inbox", 2, "Geheim-42");
    WritePst(open, "Inbox", 1);
    const std::string lockedBytes = ReadFileText(locked);
    struct Case
    {
        const char* id;
        fs::path path;
        std::string password;
        PstProbeResult probe;
        std::optional<CRdoError::Code> error;
    };
    const Case cases[] = {
        {"no password", locked, "", PstProbeResult::NeedsPassword, CRdoError::Code::PasswordNeeded},
        {"wrong password", locked, "geheim-42", PstProbeResult::WrongPassword,
         CRdoError::Code::PasswordWrong},
        {"right password", locked, "Geheim-42", PstProbeResult::Opens, std::nullopt},
        {"unprotected, no password", open, "", PstProbeResult::Opens, std::nullopt},
        {"missing file", dir.Path() / "none.pst", "", PstProbeResult::Invalid, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const PstProbe probe = ProbePstFile(c.path, c.password);
        EXPECT_EQ(probe.result, c.probe) << probe.reason;
        if (!c.password.empty())
            EXPECT_EQ(probe.reason.find(c.password), std::string::npos);
        if (c.probe == PstProbeResult::Invalid)
            continue;
        if (c.error)
        {
            try
            {
                OpenPstStore(c.path, c.password);
                ADD_FAILURE() << "opened";
            }
            catch (const CRdoError& e)
            {
                EXPECT_EQ(e.GetCode(), *c.error);
                EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos);
                if (!c.password.empty())
                    EXPECT_EQ(std::string(e.what()).find(c.password), std::string::npos);
            }
            continue;
        }
        auto store = OpenPstStore(c.path, c.password);
        ASSERT_NE(store->RootFolder()->FindSubfolder("INBOX"), nullptr);
        store->LogOff();
    }
    EXPECT_EQ(ReadFileText(locked), lockedBytes);
    EXPECT_FALSE(fs::exists(locked.string() + ".part"));
}

// 1,000 messages added to a folder of ours that holds 1,000, plus a new folder: all 2,001 come back
// from every reader, the structure check passes, the name-to-id map keeps its old ids while taking
// the new name, and the file keeps its permissions.
TEST(PstAppend, ThousandAddedToThousandAllReadable)
{
    TempDir dir;
    const fs::path path = dir.Path() / "grow.pst";
    WritePst(path, "Inbox", 1000);
    const uint16_t oldId = MappedId(path, kOldName).first;
    const uint64_t oldSize = fs::file_size(path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    {
        auto store = OpenPstStore(path, "");
        IMessageFolder* root = store->RootFolder();
        ASSERT_NE(root->FindSubfolder("deleted items"), nullptr);
        IMessageFolder* inbox = root->FindSubfolder("Inbox");
        ASSERT_NE(inbox, nullptr);
        EXPECT_EQ(inbox->ItemCount(), 1000u);
        for (int i = 0; i < 1000; ++i)
            inbox->SaveMessage(Mail("New " + std::to_string(i), i % 2 ? &kOldName : &kNewName), 0);
        // Beside, not below, the big folder: readpst writes the last messages of a folder twice when the
        // folder also has subfolders, whoever wrote the file.
        root->AddSubfolder("Neu ✓", "IPF.Note")->SaveMessage(Mail("Nested"), 0);
        EXPECT_EQ(inbox->ItemCount(), 2000u);
        EXPECT_GT(store->FileSize(), oldSize);
        store->LogOff();
    }
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << "a private mailbox stays private";
    EXPECT_EQ(MappedId(path, kOldName), std::make_pair(oldId, true));
    EXPECT_TRUE(MappedId(path, kNewName).second);

    ReadBack r = ReadWithAllReaders(path, dir.Path(), {.separateFiles = false});
    EXPECT_EQ(r.readpst.size(), 2001u);
    EXPECT_EQ(CountWithPrefix(r.readpst, "\tOld "), 1000u);
    EXPECT_EQ(CountWithPrefix(r.readpst, "\tNew "), 1000u);
    EXPECT_EQ(r.pffexport.size(), 2001u);
    EXPECT_EQ(CountWithPrefix(r.pffexport, "Folders/Neu ✓\tNested\tBody of Nested"), 1u);
    EXPECT_EQ(CountWithPrefix(r.pffexport, "Inbox\tOld 999\tBody of Old 999"), 1u);
    EXPECT_EQ(r.pstExtractor.size(), 2001u);
    EXPECT_EQ(CountWithPrefix(r.pstExtractor, "Folders/Inbox\tNew 999\tBody of New 999"), 1u);
}

// Outlook's own sample PSTs (Unicode): after 3 messages into their existing folder and 1,000 into a new
// one, every item they held comes back from every reader exactly as before, beside the new ones.
TEST(PstAppend, OutlookSamplesKeepTheirItems)
{
    struct Case
    {
        const char* file;
        const char* folder;
    };
    const Case cases[] = {{"sample1.pst", "Sample1"}, {"submessage.pst", "submessage"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const fs::path path = dir.Path() / c.file;
        fs::copy_file(kCorpus / c.file, path);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(dir.Path() / "before");
        fs::create_directories(dir.Path() / "after");
        ReadBack before = ReadWithAllReaders(path, dir.Path() / "before",
                                             {.separateFiles = false, .structureCheck = false});
        ASSERT_EQ(before.readpst.size(), 1u);
        ASSERT_EQ(before.pffexport.size(), 1u);
        ASSERT_EQ(before.pstExtractor.size(), 1u);
        {
            auto store = OpenPstStore(path, "");
            IMessageFolder* existing = store->RootFolder()->FindSubfolder(c.folder);
            ASSERT_NE(existing, nullptr);
            EXPECT_EQ(existing->ItemCount(), 1u);
            for (int i = 0; i < 3; ++i)
                existing->SaveMessage(Mail("Added " + std::to_string(i), &kNewName), 0);
            IMessageFolder* added = store->RootFolder()->AddSubfolder("Bulk", "IPF.Note");
            for (int i = 0; i < 1000; ++i)
                added->SaveMessage(Mail("Bulk " + std::to_string(i)), 0);
            store->LogOff();
        }
        ReadBack after = ReadWithAllReaders(path, dir.Path() / "after", {.separateFiles = false});
        EXPECT_EQ(after.readpst.size(), 1004u);
        EXPECT_EQ(after.pffexport.size(), 1004u);
        EXPECT_EQ(CountWithPrefix(after.readpst, before.readpst[0]), 1u) << before.readpst[0];
        EXPECT_EQ(CountWithPrefix(after.pffexport, before.pffexport[0]), 1u) << before.pffexport[0];
        EXPECT_EQ(CountWithPrefix(after.pffexport, "\tAdded "), 3u);
        EXPECT_EQ(CountWithPrefix(after.pffexport, "/Bulk\tBulk "), 1000u);
        EXPECT_EQ(after.pstExtractor.size(), 1004u);
        EXPECT_EQ(CountWithPrefix(after.pstExtractor, before.pstExtractor[0]), 1u) << before.pstExtractor[0];
        EXPECT_EQ(CountWithPrefix(after.pstExtractor, "/Bulk\tBulk "), 1000u);
    }
}

// Files we cannot add to safely are refused with the path and the reason, before or at log-off, and are
// left byte for byte as they were, with no temporary file beside them.
TEST(PstAppend, UnsafeFilesAreRefusedUntouched)
{
    TempDir dir;
    const fs::path ours = dir.Path() / "ours.pst";
    WritePst(ours, "Inbox", 40);
    const std::string good = ReadFileText(ours);
    auto flip = [](std::string bytes, size_t offset)
    {
        bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5A);
        return bytes;
    };
    struct Case
    {
        const char* id;
        std::string bytes;
        CRdoError::Code code;
        bool probeOpens; // damage inside a message is found only when the file is carried over
    };
    const Case cases[] = {
        {"ANSI sample", ReadFileText(kCorpus / "sample2.pst"), CRdoError::Code::NotSupported, false},
        {"not a PST", "keep me, I am no PST", CRdoError::Code::NotSupported, false},
        {"header checksum", flip(good, 0x30), CRdoError::Code::Damaged, false},
        {"truncated", good.substr(0, good.size() / 2), CRdoError::Code::Damaged, false},
        {"message block", flip(good, 0x4400 + 0x3000), CRdoError::Code::Damaged, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const fs::path path = dir.Path() / "victim.pst";
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        }
        const PstProbe probe = ProbePstFile(path, "");
        EXPECT_EQ(probe.result, c.probeOpens ? PstProbeResult::Opens : PstProbeResult::Invalid)
            << probe.reason;
        bool refused = false;
        try
        {
            auto store = OpenPstStore(path, "");
            store->RootFolder()->AddSubfolder("Added", "IPF.Note")->SaveMessage(Mail("x"), 0);
            store->LogOff();
        }
        catch (const CRdoError& e)
        {
            refused = true;
            EXPECT_EQ(e.GetCode(), c.code) << e.what();
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
        EXPECT_TRUE(refused);
        EXPECT_TRUE(ReadFileText(path) == c.bytes);
        EXPECT_FALSE(fs::exists(path.string() + ".part"));
    }
}
