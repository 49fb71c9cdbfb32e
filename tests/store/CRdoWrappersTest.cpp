// The session wrappers: the empty-wrapper rule, errors raised as CRdoError, the store road of the savers
// on the in-memory store and the loader.
#include "mime/EmlImporter.h"
#include "platform/CRdoError.h"
#include "store/CRdoMail.h"
#include "store/CRdoSession.h"
#include "support/MemoryMessageStore.h"

#include <functional>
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
    CRdoCollection collection;

    EXPECT_FALSE(session.GetLoggedOn());
    EXPECT_NO_THROW(session.Logon("any"));
    EXPECT_TRUE(session.GetStores().IsEmpty());
    EXPECT_NO_THROW(session.Logoff());
    EXPECT_EQ(session.GetOutlookVersion(), "");
    EXPECT_TRUE(session.LogonPstStore("/nowhere/x.pst").IsEmpty());
    EXPECT_TRUE(session.GetAccounts().IsEmpty());
    EXPECT_TRUE(stores.GetDefaultStore().IsEmpty());
    EXPECT_EQ(stores.GetCount(), 0);
    EXPECT_EQ(CRdoProfiles().GetCount(), 0);
    EXPECT_TRUE(session.GetProfiles().IsEmpty());
    EXPECT_FALSE(store.IsPstStore());
    EXPECT_TRUE(store.GetFilePath().empty());
    EXPECT_EQ(store.GetRootFolder(), nullptr);
    EXPECT_EQ(store.GetFileSize(), 0u);
    EXPECT_TRUE(collection.GetFirst().IsEmpty());
    EXPECT_EQ(collection.GetFirst().GetLongProperty(PR_DISPLAY_TYPE), 0);
}

// A call that fails on a real object raises CRdoError with a code the caller can count.
TEST(CRdoWrappers, FailedCallsRaiseErrors)
{
    CRdoSession session = CRdoSession::Create();
    struct Case
    {
        const char* name;
        std::function<void()> call;
        CRdoError::Code code;
    };
    const Case cases[] = {
        {"logon to an unknown profile", [&] { session.Logon("No Such Profile"); }, CRdoError::Code::NotFound},
        {"stores before logon", [&] { session.GetStores(); }, CRdoError::Code::NotLoggedOn},
        {"an existing file as a new PST", [&] { session.LogonPstStore(kFixtures / "plain.eml"); },
         CRdoError::Code::NotSupported},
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
}

// The savers' store road: PST logon, folder path found or created, an item imported and saved (twice for
// Microsoft 365, the second replacing the first), and logoff closing the store.
TEST(CRdoWrappers, StoreRoadOfTheSavers)
{
    MemoryStores stores;
    CRdoSession session = LoadRedemption(kRdoSessionClassId);
    CRdoStore store = session.LogonPstStore("/out/Outlook.pst", "secret");
    ASSERT_TRUE(session.GetLoggedOn());
    ASSERT_EQ(stores.opened.size(), 1u);
    CRdoFolder* root = store.GetRootFolder();
    ASSERT_NE(root, nullptr);

    EXPECT_EQ(root->FindSubfolder("Inbox"), nullptr);
    CRdoFolder* inbox = root->AddSubfolder("Inbox", "IPF.Note");
    CRdoFolder* sub = inbox->AddSubfolder("Sub", "IPF.Note");
    EXPECT_EQ(root->FindSubfolder("INBOX"), inbox); // found again, ignoring case
    EXPECT_THROW(root->AddSubfolder("inbox", "IPF.Note"), CRdoError);

    CRdoMail mail = EmlImporter().Import(ReadMessageFile(kFixtures / "alternative.eml"));
    const uint64_t id = sub->SaveMessage(mail, 0);
    mail.Props().SetLong(PR_MESSAGE_FLAGS, MSGFLAG_READ);
    EXPECT_EQ(sub->SaveMessage(mail, id), id);
    EXPECT_EQ(sub->ItemCount(), 1u); // the second save replaced the item

    const auto& saved = stores.opened[0]->Root().Subfolders()[0]->Subfolders()[0]->Items().begin()->second;
    EXPECT_EQ(saved.Subject(), "Alternative bodies");
    EXPECT_EQ(saved.Props().GetInt(PR_MESSAGE_FLAGS), MSGFLAG_READ);
    EXPECT_EQ(stores.opened[0]->Root().Subfolders()[0]->Subfolders()[0]->ContainerClass(), "IPF.Note");

    session.Logoff();
    EXPECT_FALSE(session.GetLoggedOn());
    EXPECT_FALSE(stores.opened[0]->IsLoggedOn());
    EXPECT_THROW(sub->SaveMessage(mail, 0), CRdoError);
    EXPECT_THROW(store.GetRootFolder(), CRdoError);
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
        EXPECT_NE(session.GetStores().GetDefaultStore().GetRootFolder(), nullptr) << c.profile;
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
