// PST files written by our writer, read back by the independent readers readpst, pffexport and
// pst-extractor: every folder, message, recipient, body and attachment comes back, and nothing is
// reported corrupt.
#include "PstReadBack.h"
#include "mapi/IMessageStore.h"
#include "platform/CRdoError.h"
#include "pst/PstFormat.h"
#include "support/MailFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

using namespace velquin;
using namespace velquin::test;

namespace
{

MapiMessage MakeMail(const std::string& subject, const std::string& body, bool read = true)
{
    MapiMessage m;
    m.Props().SetText(PR_MESSAGE_CLASS, "IPM.Note");
    m.Props().SetText(PR_SUBJECT, subject);
    m.Props().SetText(PR_BODY, body);
    m.Props().SetText(PR_SENDER_NAME, "Ann Sender");
    m.Props().SetText(PR_SENDER_EMAIL_ADDRESS, "ann@example.org");
    m.Props().SetText(PR_SENDER_ADDRTYPE, "SMTP");
    m.Props().SetText(PR_SENT_REPRESENTING_NAME, "Ann Sender");
    m.Props().SetText(PR_SENT_REPRESENTING_EMAIL_ADDRESS, "ann@example.org");
    m.Props().SetText(PR_SENT_REPRESENTING_ADDRTYPE, "SMTP");
    m.Props().SetTime(PR_CLIENT_SUBMIT_TIME, 132000000000000000ull);
    m.Props().SetTime(PR_MESSAGE_DELIVERY_TIME, 132000000000000000ull);
    m.Props().SetLong(PR_MESSAGE_FLAGS, read ? MSGFLAG_READ : 0);
    m.AddRecipient(MAPI_TO, "Bob Receiver", "bob@example.org");
    return m;
}

Bytes Pattern(size_t size, uint32_t seed)
{
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b)
    {
        x = x * 1103515245u + 12345u;
        c = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

std::string AttachmentKey(const std::string& name, const Bytes& data)
{
    char crc[16];
    // zlib's CRC-32 is the PST one with the start and the result inverted.
    std::snprintf(crc, sizeof crc, "%08x", ~pst::ComputeCrc(0xFFFFFFFFu, data));
    return name + ":" + std::to_string(data.size()) + ":" + crc;
}

} // namespace

// One small mail set with what can go wrong in the layers below: nested folders and subjects with
// non-ASCII text, attachments of 0 bytes, one block and a data tree, an embedded message, unread mail.
TEST(PstWriter, ReadersSeeEveryFolderMessageRecipientAndAttachment)
{
    TempDir dir;
    auto path = dir.Path() / "out.pst";
    const Bytes small = Pattern(100, 1);
    const Bytes tree = Pattern(100000, 2);
    {
        auto store = OpenPstStore(path, "");
        IMessageFolder* root = store->RootFolder();
        ASSERT_NE(root->FindSubfolder("deleted items"), nullptr);
        EXPECT_THROW(root->AddSubfolder("Deleted Items", "IPF.Note"), CRdoError);
        IMessageFolder* inbox = root->AddSubfolder("Inbox", "IPF.Note");
        IMessageFolder* nested = inbox->AddSubfolder("Ärger & Übel", "IPF.Note");
        inbox->SaveMessage(MakeMail("First", "Body one"), 0);
        MapiMessage m = MakeMail("Grüße aus Köln ✓", "Zweiter Text: Grüße", false);
        m.AddRecipient(MAPI_CC, "Carl Copy", "carl@example.org");
        m.AddFileAttachment("empty.txt", {});
        m.AddFileAttachment("small.bin", small);
        m.AddFileAttachment("tree.bin", tree);
        m.AddEmbeddedMessage("Inner mail", MakeMail("Inner subject", "Inner body"));
        nested->SaveMessage(m, 0);
        EXPECT_EQ(inbox->ItemCount(), 1u);
        EXPECT_GT(store->FileSize(), 0u);
        EXPECT_FALSE(std::filesystem::exists(path)) << "an unfinished file must not carry the real name";
        store->LogOff();
        EXPECT_THROW(root->AddSubfolder("Late", "IPF.Note"), CRdoError);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    ReadBack r = ReadWithAllReaders(path, dir.Path());
    EXPECT_NE(r.pffinfo.find("64-bit"), std::string::npos) << r.pffinfo;

    const std::string atts = AttachmentKey("small.bin", small) + ";" + AttachmentKey("tree.bin", tree);
    // readpst leaves attachments without bytes out of its MIME output, so empty.txt is not expected there.
    std::vector<std::string> expectReadpst = {
        "out/Inbox\tFirst\tBody one\tBob Receiver\t\t",
        "out/Inbox/Ärger & Übel\tGrüße aus Köln ✓\tZweiter Text: Grüße\tBob Receiver,Carl Copy\t" + atts +
            "\tInner subject",
    };
    EXPECT_EQ(r.readpst, expectReadpst);
    std::vector<std::string> expectPff = {
        "Top of Personal Folders/Inbox\tFirst\tBody one\tbob@example.org\t\t",
        "Top of Personal Folders/Inbox/Ärger _ Übel\tGrüße aus Köln ✓\tZweiter Text: Grüße\t"
        "bob@example.org,carl@example.org\t" +
            AttachmentKey("empty.txt", {}) + ";" + atts + "\tInner subject",
    };
    EXPECT_EQ(r.pffexport, expectPff);
    // pffexport writes "&" in a folder name as "_"; pst-extractor gives the name as stored, and cannot open
    // embedded messages (see summarize.js).
    std::vector<std::string> expectExtractor = expectPff;
    const std::string pffName = "Ärger _ Übel";
    expectExtractor[1].replace(expectExtractor[1].find(pffName), pffName.size(), "Ärger & Übel");
    expectExtractor[1].replace(expectExtractor[1].rfind("Inner subject"), 13, "(embedded message)");
    EXPECT_EQ(r.pstExtractor, expectExtractor);
}

// A store dropped before LogOff leaves nothing under the real name or the temporary one, and an
// existing file is never overwritten.
TEST(PstWriter, UnfinishedStoreLeavesNoFileAndExistingFileIsKept)
{
    TempDir dir;
    auto path = dir.Path() / "cut.pst";
    {
        auto store = OpenPstStore(path, "");
        store->RootFolder()->AddSubfolder("Inbox", "IPF.Note")->SaveMessage(MakeMail("x", "y"), 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    std::filesystem::path existing = dir.Path() / "old.pst";
    {
        std::ofstream(existing) << "keep me";
    }
    EXPECT_THROW(OpenPstStore(existing, ""), CRdoError);
    EXPECT_EQ(ReadFileText(existing), "keep me");
}

// Mail sets that push each structure past its one-block form: many rows in a contents table (row
// matrix in a subnode, multi-block heap, deep node and block B-trees), an attachment that needs an
// XXBLOCK, more subnodes than one SLBLOCK holds, a recipients table whose rows leave the heap.
TEST(PstWriter, MailSetsComeBackWhole)
{
    struct Case
    {
        const char* id;
        size_t messages;
        size_t attachmentBytes;
        size_t attachmentCount;
        size_t recipients;
    };
    const Case cases[] = {
        {"one message", 1, 0, 0, 1},
        {"two messages", 2, 10, 1, 1},
        {"twenty thousand messages", 20000, 0, 0, 1},
        {"20 MB attachment", 1, 20u << 20, 1, 1},
        {"400 attachments", 1, 1000, 400, 1},
        {"300 recipients", 1, 0, 0, 300},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempDir dir;
        auto path = dir.Path() / "set.pst";
        std::vector<std::string> expect;
        {
            auto store = OpenPstStore(path, "");
            IMessageFolder* folder = store->RootFolder()->AddSubfolder("Set", "IPF.Note");
            for (size_t i = 0; i < c.messages; ++i)
            {
                std::string subject = "Message " + std::to_string(i);
                MapiMessage m = MakeMail(subject, "Body " + std::to_string(i), i % 3 != 0);
                std::string rcpts = "bob@example.org";
                for (size_t k = 1; k < c.recipients; ++k)
                {
                    std::string a = "r" + std::to_string(k) + "@example.org";
                    m.AddRecipient(MAPI_CC, "", a);
                    rcpts += "," + a;
                }
                std::vector<std::string> atts;
                for (size_t k = 0; k < c.attachmentCount; ++k)
                {
                    std::string name = "a" + std::to_string(k) + ".bin";
                    Bytes data = Pattern(c.attachmentBytes, static_cast<uint32_t>(k + 7));
                    atts.push_back(AttachmentKey(name, data));
                    m.AddFileAttachment(name, std::move(data));
                }
                std::sort(atts.begin(), atts.end());
                std::string joined;
                for (const auto& a : atts)
                    joined += (joined.empty() ? "" : ";") + a;
                std::vector<std::string> sortedRcpts;
                for (size_t pos = 0; pos < rcpts.size();)
                {
                    size_t end = rcpts.find(',', pos);
                    end = end == std::string::npos ? rcpts.size() : end;
                    sortedRcpts.push_back(rcpts.substr(pos, end - pos));
                    pos = end + 1;
                }
                std::sort(sortedRcpts.begin(), sortedRcpts.end());
                std::string r;
                for (const auto& a : sortedRcpts)
                    r += (r.empty() ? "" : ",") + a;
                expect.push_back("Top of Personal Folders/Set\t" + subject + "\tBody " + std::to_string(i) +
                                 "\t" + r + "\t" + joined + "\t");
                folder->SaveMessage(m, 0);
            }
            store->LogOff();
        }
        std::sort(expect.begin(), expect.end());
        const bool big = c.messages >= 1000 || c.attachmentBytes > (1u << 20);
        // pst-extractor reads a few hundred messages a second: the many-message case is left to the others;
        // the tables of several row blocks it must read are those of the 300-message test below.
        const bool many = c.messages >= 1000;
        ReadBack r = ReadWithAllReaders(path, dir.Path(), {.separateFiles = !big, .pstExtractor = !many});
        EXPECT_EQ(r.readpst.size(), c.messages);
        if (!big)
        {
            EXPECT_EQ(r.pffexport.size(), expect.size());
            EXPECT_TRUE(r.pffexport == expect) << (r.pffexport.empty() ? "" : r.pffexport.front());
        }
        if (!many)
        {
            EXPECT_TRUE(r.pstExtractor == expect) << (r.pstExtractor.empty() ? "" : r.pstExtractor.front());
        }
    }
}

// Embedded messages take ids of their own in the whole file: with a local id per attachment every
// embedded message had the same one, equal for readers that look it up in the node B-tree first.
// check_pst.py fails a file that uses a message id twice (top level or in any subnode tree).
TEST(PstWriter, EmbeddedMessagesHaveIdsUniqueInTheFile)
{
    TempDir dir;
    auto path = dir.Path() / "embedded.pst";
    {
        auto store = OpenPstStore(path, "");
        IMessageFolder* folder = store->RootFolder()->AddSubfolder("Inbox", "IPF.Note");
        for (int i = 0; i < 3; ++i)
        {
            const std::string n = std::to_string(i);
            MapiMessage inner = MakeMail("Inner " + n, "Inner body " + n);
            if (i == 2)
                inner.AddEmbeddedMessage("Nested", MakeMail("Nested 2", "Nested body"));
            MapiMessage outer = MakeMail("Outer " + n, "Outer body " + n);
            outer.AddEmbeddedMessage("Inner", std::move(inner));
            folder->SaveMessage(outer, 0);
        }
        store->LogOff();
    }
    ReadBack r = ReadWithAllReaders(path, dir.Path());
    std::vector<std::string> expect;
    for (const char* inner : {"Inner 0", "Inner 1", "Inner 2;Nested 2"})
    {
        const std::string n(1, inner[6]);
        expect.push_back("Top of Personal Folders/Inbox\tOuter " + n + "\tOuter body " + n +
                         "\tbob@example.org\t\t" + inner);
    }
    EXPECT_EQ(r.pffexport, expect);
    for (std::string& line : expect)
        line = line.substr(0, line.rfind('\t') + 1) + "(embedded message)";
    EXPECT_EQ(r.pstExtractor, expect);
    EXPECT_EQ(r.readpst.size(), 3u);
}

// A large folder's contents table goes to the file as its rows come; the row of an item written out
// that way can no longer be replaced, and the refusal leaves the saved item and the file as they were.
TEST(PstWriter, ReplacingAnItemWhoseRowIsWrittenIsRefusedWithNothingChanged)
{
    TempDir dir;
    auto path = dir.Path() / "replace.pst";
    {
        auto store = OpenPstStore(path, "");
        IMessageFolder* folder = store->RootFolder()->AddSubfolder("Inbox", "IPF.Note");
        const uint64_t first = folder->SaveMessage(MakeMail("Message 0", "Body 0"), 0);
        for (int i = 1; i < 300; ++i)
            folder->SaveMessage(MakeMail("Message " + std::to_string(i), "Body " + std::to_string(i)), 0);
        EXPECT_THROW(folder->SaveMessage(MakeMail("Changed", "Changed"), first), CRdoError);
        EXPECT_EQ(folder->ItemCount(), 300u);
        store->LogOff();
    }
    ReadBack r = ReadWithAllReaders(path, dir.Path());
    ASSERT_EQ(r.pffexport.size(), 300u);
    EXPECT_NE(std::find(r.pffexport.begin(), r.pffexport.end(),
                        "Top of Personal Folders/Inbox\tMessage 0\tBody 0\tbob@example.org\t\t"),
              r.pffexport.end());
    EXPECT_EQ(r.readpst.size(), 300u);
    EXPECT_EQ(r.pstExtractor.size(), 300u);
}

// Texts long enough for the writer to encode block by block come back whole, with characters of every
// UTF-8 length (a surrogate pair among them) falling across the pieces and blocks.
TEST(PstWriter, LongBodiesComeBackWhole)
{
    for (size_t size : {size_t(1000), size_t(70000), size_t(300001)})
    {
        SCOPED_TRACE(size);
        std::string body = LongMixedText(size);
        body += "end"; // the readers' text is compared without white space at its ends
        TempDir dir;
        const auto path = dir.Path() / "long.pst";
        {
            auto store = OpenPstStore(path, "");
            IMessageFolder* folder = store->RootFolder()->AddSubfolder("Long", "IPF.Note");
            folder->SaveMessage(MakeMail("Long", body), 0);
            store->LogOff();
        }
        ReadBack r = ReadWithAllReaders(path, dir.Path());
        ASSERT_EQ(r.pffexport.size(), 1u);
        ASSERT_EQ(r.readpst.size(), 1u);
        ASSERT_EQ(r.pstExtractor.size(), 1u);
        EXPECT_NE(r.readpst[0].find("\tLong\t" + body + "\t"), std::string::npos)
            << r.readpst[0].substr(0, 200);
        EXPECT_NE(r.pstExtractor[0].find("\tLong\t" + body + "\t"), std::string::npos)
            << r.pstExtractor[0].substr(0, 200);
        // pffexport reads the surrogate pair of U+1D11E as U+1CD1F, whoever wrote it: taken back here.
        std::string pff = r.pffexport[0];
        for (size_t at = pff.find("\xF0\x9C\xB4\x9F"); at != std::string::npos;
             at = pff.find("\xF0\x9C\xB4\x9F", at))
            pff.replace(at, 4, "\xF0\x9D\x84\x9E");
        EXPECT_NE(pff.find("\tLong\t" + body + "\t"), std::string::npos) << pff.substr(0, 200);
    }
}

// Messages encoded ahead on another thread (the store's encoder and a recorder) and placed by the writer
// give the file byte for byte that writing them directly gives: data trees of one and two levels, long
// bodies written block by block, subnode trees of one and two levels. What cannot be encoded ahead (a
// name the file has not mapped yet, an embedded message) and a preparation for another file are written
// directly, with the same bytes.
TEST(PstWriter, MessagesEncodedAheadAreTheMessagesWrittenDirectly)
{
    struct ScopedEpoch
    {
        ScopedEpoch() { ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
        ~ScopedEpoch() { ::unsetenv("SOURCE_DATE_EPOCH"); }
    } epoch;
    const MapiNamedProperty keywords =
        MapiNamedProperty::ByName(*MapiGuid::Parse(PS_PUBLIC_STRINGS), "Keywords");
    const MapiNamedProperty fresh = MapiNamedProperty::ByName(*MapiGuid::Parse(PS_PUBLIC_STRINGS), "Fresh");
    struct Case
    {
        const char* name;
        std::function<MapiMessage()> make;
        bool ahead; // whether the encoder can prepare it
    };
    const std::vector<Case> cases = {
        {"plain", [] { return MakeMail("Plain", "Short body"); }, true},
        {"long body", [] { return MakeMail("Long", std::string(200000, 'x') + "\xC3\xA9nd"); }, true},
        {"data tree",
         []
         {
             MapiMessage m = MakeMail("Tree", "b");
             m.AddFileAttachment("tree.bin", Pattern(100000, 3));
             return m;
         },
         true},
        {"two-level data tree",
         []
         {
             MapiMessage m = MakeMail("Big", "b");
             m.AddFileAttachment("big.bin", Pattern(9u << 20, 4));
             return m;
         },
         true},
        {"two-level subnode tree",
         []
         {
             MapiMessage m = MakeMail("Many", "b");
             for (int i = 0; i < 400; ++i)
                 m.AddFileAttachment("a" + std::to_string(i) + ".txt", Pattern(size_t(10 + i), uint32_t(i)));
             return m;
         },
         true},
        {"mapped name",
         [&]
         {
             MapiMessage m = MakeMail("Keywords", "b");
             m.SetNamed(keywords, MapiValue::MvUnicode({"red", "blue"}));
             return m;
         },
         true},
        {"name not mapped yet",
         [&]
         {
             MapiMessage m = MakeMail("Fresh", "b");
             m.SetNamed(fresh, MapiValue::Unicode("one"));
             return m;
         },
         false},
        {"name mapped since",
         [&]
         {
             MapiMessage m = MakeMail("Fresh again", "b", false);
             m.SetNamed(fresh, MapiValue::Unicode("two"));
             return m;
         },
         true},
        {"embedded message",
         []
         {
             MapiMessage m = MakeMail("Outer", "b");
             m.AddEmbeddedMessage("Inner", MakeMail("Inner", "inner body"));
             return m;
         },
         false},
    };

    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "direct");
    std::filesystem::create_directories(dir.Path() / "ahead");
    const auto direct = OpenPstStore(dir.Path() / "direct" / "out.pst", "");
    const auto ahead = OpenPstStore(dir.Path() / "ahead" / "out.pst", "");
    IMessageFolder* directInbox = direct->RootFolder()->AddSubfolder("Inbox", "IPF.Note");
    IMessageFolder* aheadInbox = ahead->RootFolder()->AddSubfolder("Inbox", "IPF.Note");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MapiMessage message = c.make();
        const std::unique_ptr<PreparedMessage> prepared = ahead->MessageEncoder()->Prepare(message);
        EXPECT_EQ(prepared != nullptr, c.ahead);
        // The other file's preparation is not this file's: written directly.
        const std::unique_ptr<PreparedMessage> foreign = ahead->MessageEncoder()->Prepare(message);
        directInbox->SavePreparedMessage(message, foreign.get());
        aheadInbox->SavePreparedMessage(message, prepared.get());
    }
    direct->LogOff();
    ahead->LogOff();
    const std::string directBytes = ReadFileText(dir.Path() / "direct" / "out.pst");
    ASSERT_FALSE(directBytes.empty());
    EXPECT_TRUE(directBytes == ReadFileText(dir.Path() / "ahead" / "out.pst"));
    ReadBack r = ReadWithAllReaders(dir.Path() / "ahead" / "out.pst", dir.Path());
    EXPECT_EQ(r.readpst.size(), cases.size());
    EXPECT_EQ(r.pffexport.size(), cases.size());
}
