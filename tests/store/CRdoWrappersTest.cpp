// The wrapper classes: the empty-wrapper rule, errors raised as CRdoError, the store road of the savers
// on the in-memory store, items over .msg files and the loader.
#include "mapi/MemoryMessageStore.h"
#include "platform/CRdoError.h"
#include "store/CRdoSession.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace velquin;

namespace
{

const std::filesystem::path kFixtures = std::filesystem::path(VELQUIN_FIXTURES) / "store";

// Puts the in-memory store behind LogonPstStore for one test and keeps the stores it opened.
class MemoryStores
{
public:
    MemoryStores()
    {
        SetStoreOpener(
            [this](const std::filesystem::path& path, const std::string&)
            {
                auto store = std::make_unique<MemoryMessageStore>(path);
                opened.push_back(store.get());
                return store;
            });
    }
    ~MemoryStores() { SetStoreOpener({}); }
    std::vector<MemoryMessageStore*> opened;
};

} // namespace

// Every operation on an empty wrapper does nothing and answers an empty value.
TEST(CRdoWrappers, EmptyWrappersDoNothing)
{
    CRdoSession session;
    CRdoStore store;
    CRdoStores stores;
    CRdoFolder folder;
    CRdoFolders folders;
    CRdoItems items;
    CRdoMail mail;
    CRdoAttachments attachments;
    CRdoAttachment attachment;
    CRdoCollection collection;

    EXPECT_FALSE(session.GetLoggedOn());
    EXPECT_NO_THROW(session.Logon("any"));
    EXPECT_TRUE(session.GetStores().IsEmpty());
    EXPECT_NO_THROW(session.Logoff());
    EXPECT_EQ(session.GetOutlookVersion(), "");
    EXPECT_TRUE(session.LogonPstStore("/nowhere/x.pst").IsEmpty());
    EXPECT_TRUE(session.CreateMessageFromMsgFile("/nowhere/x.msg", "IPM.Note", 2).IsEmpty());
    EXPECT_TRUE(session.GetAccounts().IsEmpty());
    EXPECT_TRUE(stores.GetDefaultStore().IsEmpty());
    EXPECT_EQ(stores.GetCount(), 0);
    EXPECT_EQ(CRdoProfiles().GetCount(), 0);
    EXPECT_TRUE(session.GetProfiles().IsEmpty());
    EXPECT_FALSE(store.IsPstStore());
    EXPECT_TRUE(store.GetFilePath().empty());
    EXPECT_TRUE(store.GetRootFolder().IsEmpty());
    EXPECT_TRUE(folder.GetItems().IsEmpty());
    EXPECT_TRUE(folder.GetFolders().IsEmpty());
    EXPECT_EQ(folder.GetLongProperty124(), 0);
    EXPECT_TRUE(folders.Item("Inbox").IsEmpty());
    EXPECT_TRUE(folders.Add("Inbox", "IPF.Note").IsEmpty());
    EXPECT_TRUE(items.Add("IPM.Note").IsEmpty());
    EXPECT_NO_THROW(mail.Save());
    EXPECT_EQ(mail.GetSubject(), "");
    EXPECT_EQ(mail.GetBody(), "");
    EXPECT_EQ(mail.GetTo(), "");
    EXPECT_NO_THROW(mail.SetMessageClass("IPM.Note"));
    EXPECT_NO_THROW(mail.Import("/nowhere.eml", kRdoFormatRfc822));
    EXPECT_NO_THROW(mail.SaveAs("/nowhere/x.msg", kRdoFormatMsgUnicode));
    EXPECT_NO_THROW(mail.CallMethod55(2));
    EXPECT_NO_THROW(mail.SetBoolProperty56(true));
    EXPECT_NO_THROW(mail.SetFields(PR_SUBJECT, std::string("x")));
    EXPECT_EQ(mail.GetIDsFromNames(PSETID_Common, 0x8580), 0u);
    EXPECT_TRUE(mail.GetAttachments().IsEmpty());
    EXPECT_EQ(attachments.GetCount(), 0);
    EXPECT_TRUE(attachments.GetFirst().IsEmpty());
    EXPECT_TRUE(attachments.Add("/etc/hostname", 1, 1, "x").IsEmpty());
    EXPECT_EQ(attachment.GetFileName(), "");
    EXPECT_NO_THROW(attachment.Delete());
    EXPECT_TRUE(collection.GetFirst().IsEmpty());
    EXPECT_EQ(collection.GetFirst().GetLongProperty(PR_DISPLAY_TYPE), 0);
}

// A call that fails on a real object raises CRdoError with a code the caller can count.
TEST(CRdoWrappers, FailedCallsRaiseErrors)
{
    test::TempDir dir;
    CRdoSession session = CRdoSession::Create();
    CRdoMail mail = session.CreateMessageFromMsgFile(dir / "0Temp.msg", "IPM.Note", 2);
    struct Case
    {
        const char* name;
        std::function<void()> call;
        CRdoError::Code code;
    };
    const Case cases[] = {
        {"import of a missing file", [&] { mail.Import(dir / "missing.eml", kRdoFormatRfc822); },
         CRdoError::Code::ImportFailed},
        {"import of an empty path", [&] { mail.Import("", kRdoFormatRfc822); },
         CRdoError::Code::ImportFailed},
        {"import of another format", [&] { mail.Import(kFixtures / "plain.eml", 3); },
         CRdoError::Code::NotSupported},
        {"save as an unknown format", [&] { mail.SaveAs(dir / "x.doc", 4); }, CRdoError::Code::NotSupported},
        {"save into a missing folder", [&] { mail.SaveAs(dir / "no/such/x.msg", kRdoFormatMsgUnicode); },
         CRdoError::Code::WriteFailed},
        {"unmapped named property", [&] { mail.SetFields(0x8123001F, std::string("x")); },
         CRdoError::Code::BadArgument},
        {"text into a long", [&] { mail.SetFields(PR_IMPORTANCE, std::string("high")); },
         CRdoError::Code::BadArgument},
        {"a bad property set", [&] { mail.GetIDsFromNames("not-a-guid", 1); }, CRdoError::Code::BadArgument},
        {"logon to an unknown profile", [&] { session.Logon("No Such Profile"); }, CRdoError::Code::NotFound},
        {"stores before logon", [&] { session.GetStores(); }, CRdoError::Code::NotLoggedOn},
        {"an existing file as a new PST", [&] { session.LogonPstStore(kFixtures / "plain.eml"); },
         CRdoError::Code::NotSupported},
        {"attach a missing file", [&] { mail.GetAttachments().Add(dir / "missing.bin", 1, 1, "m"); },
         CRdoError::Code::NotFound},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << c.name << ": no error";
        }
        catch (const CRdoError& e)
        {
            EXPECT_EQ(e.GetCode(), c.code) << c.name << ": " << e.what();
        }
    }
    // Nothing was left behind by the failed saves.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    // A deleted item refuses further work.
    mail.CallMethod55(0);
    EXPECT_THROW(mail.Save(), CRdoError);
}

// The savers' store road: PST logon, folder path found or created, items imported, marked sent, saved
// (twice for Microsoft 365), and logoff closing the store.
TEST(CRdoWrappers, StoreRoadOfTheSavers)
{
    MemoryStores stores;
    CRdoSession session = LoadRedemption(kRdoSessionClassId);
    CRdoStore store = session.LogonPstStore("/out/Outlook.pst", "secret");
    ASSERT_TRUE(session.GetLoggedOn());
    ASSERT_EQ(stores.opened.size(), 1u);
    CRdoFolder root = store.GetRootFolder();

    CRdoFolder inbox = root.GetFolders().Item("Inbox");
    EXPECT_TRUE(inbox.IsEmpty());
    inbox = root.GetFolders().Add("Inbox", "IPF.Note");
    CRdoFolder sub = inbox.GetFolders().Add("Sub", "IPF.Note");
    EXPECT_EQ(root.GetFolders().Item("INBOX").GetName(), "Inbox"); // found again, ignoring case
    EXPECT_THROW(root.GetFolders().Add("inbox", "IPF.Note"), CRdoError);

    CRdoItems items = sub.GetItems();
    CRdoMail mail = items.Add("IPM.Note");
    mail.SetMessageClass("IPM.Note");
    mail.Import(kFixtures / "alternative.eml", kRdoFormatRfc822);
    EXPECT_EQ(mail.GetSubject(), "Alternative bodies");
    EXPECT_EQ(mail.Message().Props().GetInt(PR_MESSAGE_FLAGS) & MSGFLAG_UNSENT, MSGFLAG_UNSENT);
    mail.Save();
    if (sub.GetLongProperty124() != 16)
        mail.SetBoolProperty56(true);
    mail.Save();
    EXPECT_EQ(items.GetCount(), 1); // the second Save replaced the item

    const auto& saved = stores.opened[0]->Root().Subfolders()[0]->Subfolders()[0]->Items().begin()->second;
    EXPECT_EQ(saved.Subject(), "Alternative bodies");
    EXPECT_EQ(saved.Props().GetInt(PR_MESSAGE_FLAGS), MSGFLAG_READ);
    EXPECT_EQ(stores.opened[0]->Root().Subfolders()[0]->Subfolders()[0]->ContainerClass(), "IPF.Note");

    // A named property: mapped on the item, then put with its type.
    const uint32_t tag = mail.GetIDsFromNames(PSETID_Common, 0x8580) | PT_UNICODE;
    mail.SetFields(tag, std::string("Velquin"));
    EXPECT_EQ(
        mail.Message().FindNamed(MapiNamedProperty::ById(*MapiGuid::Parse(PSETID_Common), 0x8580))->AsText(),
        "Velquin");

    session.Logoff();
    EXPECT_FALSE(session.GetLoggedOn());
    EXPECT_FALSE(stores.opened[0]->IsLoggedOn());
    EXPECT_THROW(mail.Save(), CRdoError);
    EXPECT_THROW(sub.GetItems(), CRdoError);
}

TEST(CRdoWrappers, ProfilesAndTheirAccounts)
{
    MemoryStores stores;
    SetRdoProfileLister([] { return std::vector<std::string>{"Work", "Home"}; });
    CRdoProfiles profiles = CRdoSession::Create().GetProfiles();
    ASSERT_EQ(profiles.GetCount(), 2);
    EXPECT_EQ(profiles.Item(1), "Work");
    EXPECT_EQ(profiles.Item(2), "Home");
    EXPECT_EQ(profiles.Item(3), "");
    SetRdoProfileLister({});
    SetRdoProfileResolver(
        [](const std::string& name) -> std::optional<RdoProfile>
        {
            if (name == "Work")
                return RdoProfile{"/profiles/work.pst", true};
            if (name == "Home")
                return RdoProfile{"/profiles/home.pst", false};
            return std::nullopt;
        });
    struct Case
    {
        const char* profile;
        int32_t displayType; // 0 marks a Microsoft 365 account
    };
    for (const Case& c : {Case{"Work", 0}, Case{"Home", 1}})
    {
        CRdoSession session = CRdoSession::Create();
        session.Logon(c.profile);
        EXPECT_FALSE(session.GetStores().GetDefaultStore().GetRootFolder().IsEmpty()) << c.profile;
        session.LogonPstStore("/profiles/extra.pst");
        CRdoStores all = session.GetStores();
        ASSERT_EQ(all.GetCount(), 2) << c.profile;
        EXPECT_TRUE(all.Item(2).IsPstStore());
        EXPECT_EQ(all.Item(2).GetFilePath(), "/profiles/extra.pst");
        EXPECT_TRUE(all.Item(3).IsEmpty());
        CRdoCollection accounts = session.GetAccounts();
        EXPECT_EQ(accounts.GetFirst().GetLongProperty(PR_DISPLAY_TYPE), c.displayType) << c.profile;
        EXPECT_TRUE(accounts.GetNext().IsEmpty()) << c.profile;
        session.Logoff();
    }
    SetRdoProfileResolver({});
}

// Attachments added, listed and removed the way the PDF and Mac mailbox savers do.
TEST(CRdoWrappers, AttachmentsAddedListedAndRemoved)
{
    test::TempDir dir;
    {
        std::ofstream(dir / "notes.txt") << "some notes";
    }
    CRdoSession session = CRdoSession::Create();
    CRdoMail mail = session.CreateMessageFromMsgFile(dir / "0Temp.msg", "IPM.Note", 2);
    mail.Import(kFixtures / "related.eml", kRdoFormatRfc822);
    CRdoAttachment added = mail.GetAttachments().Add(dir / "notes.txt", 1, 3, "notes.txt");
    added.SetFields(0x3704001E, MapiValue::String8("notes.txt"));
    added.Save();
    EXPECT_EQ(mail.GetAttachments().GetCount(), 3);

    std::string names;
    CRdoAttachments list = mail.GetAttachments();
    for (CRdoAttachment a = list.GetFirst(); !a.IsEmpty(); a = list.GetFirst())
    {
        names += a.GetFileName() + ";";
        a.Delete();
    }
    EXPECT_EQ(names, "logo.png;report.pdf;notes.txt;");
    EXPECT_EQ(mail.GetAttachments().GetCount(), 0);
}

TEST(CRdoWrappers, LoaderKeepsTheFirstPathAndMakesSessions)
{
    // Other tests of this program may have loaded already; the rule is that a load freezes the path.
    SetRedemptionDllPath("/opt/velquin/Redemption64.dll");
    CRdoSession first = LoadRedemption(kRdoSessionClassId);
    const auto kept = GetRedemptionDllPath();
    SetRedemptionDllPath("/elsewhere/Redemption64.dll");
    EXPECT_EQ(GetRedemptionDllPath(), kept);
    EXPECT_FALSE(kept.empty());
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_EQ(first.GetOutlookVersion(), kRdoOutlookVersion);
    EXPECT_TRUE(LoadRedemption("{00000000-0000-0000-0000-000000000000}").IsEmpty());
    EXPECT_FALSE(LoadRedemption("{29ab7a12-b531-450e-8f7a-ea94c2f3c05f}").IsEmpty());
}

// An .eml save gives the imported text back byte for byte; an item built or changed here is written as
// a new MIME message that reads back with the same content.
TEST(CRdoWrappers, EmlSaveKeepsOrRebuildsTheMessage)
{
    test::TempDir dir;
    CRdoSession session = CRdoSession::Create();
    CRdoMail imported = session.CreateMessageFromMsgFile(dir / "0Temp.msg", "IPM.Note", 2);
    imported.Import(kFixtures / "japanese-iso2022.eml", kRdoFormatRfc822);
    imported.SaveAs(dir / "same.eml", kRdoFormatRfc822);
    auto read = [](const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(dir / "same.eml"), read(kFixtures / "japanese-iso2022.eml"));

    {
        std::ofstream(dir / "data.bin", std::ios::binary) << std::string("\0\1\2binary", 9);
    }
    CRdoMail built = session.CreateMessageFromMsgFile(dir / "1Temp.msg", "IPM.Note", 2);
    built.Import(kFixtures / "plain.eml", kRdoFormatRfc822);
    built.SetSubject("Rebuilt — über");
    built.SetBody("Line one\r\nLine two");
    built.GetAttachments().Add(dir / "data.bin", 1, 1, "data.bin");
    built.SaveAs(dir / "rebuilt.eml", kRdoFormatRfc822);

    CRdoMail back = session.CreateMessageFromMsgFile(dir / "2Temp.msg", "IPM.Note", 2);
    back.Import(dir / "rebuilt.eml", kRdoFormatRfc822);
    EXPECT_EQ(back.GetSubject(), "Rebuilt — über");
    EXPECT_EQ(back.GetBody(), "Line one\r\nLine two");
    EXPECT_EQ(back.GetTo(), built.GetTo());
    ASSERT_EQ(back.GetAttachments().GetCount(), 1);
    const Bytes* data = back.Message().Attachments()[0].props.GetBinary(PR_ATTACH_DATA_BIN);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data->begin(), data->end()), std::string("\0\1\2binary", 9));
    EXPECT_EQ(back.Message().Props().GetInt(PR_CLIENT_SUBMIT_TIME),
              built.Message().Props().GetInt(PR_CLIENT_SUBMIT_TIME));
}
