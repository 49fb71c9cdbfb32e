// The start dialog's roads of the clients that keep mail in folders of their own, under the window manager:
// Claws Mail starts in the mailbox its settings name (not in its settings folder) and a scan that finds
// nothing says so instead of reporting success; Opera's default mail folder scans to a selected folder
// with the Save element shown and its address book one level up; every folder chooser has its client's
// title and opens at the path shown, else at the home folder; a Takeout export keeps its folders and its
// labels' names. Screenshots are kept under the build folder.
#include "app/CMainFrame.h"
#include "app/CStartRecovery.h"
#include "app/SingleLineStartStop.h"
#include "output/ui/DialogHelpers.h"
#include "support/DialogDriver.h"
#include "support/GuiTestSupport.h"
#include "support/MailFixtures.h"
#include "support/StartDialogDriver.h"
#include "views/CContactCardsCtrl.h"
#include "views/CContactFormView.h"
#include "views/CLeftTreeCtrl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <set>
#include <wx/dirdlg.h>
#include <wx/wx.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{
namespace
{

namespace fs = std::filesystem;
using test::PumpUntil;
using test::WriteFixtureFile;

fs::path Home()
{
    return std::getenv("HOME");
}

std::string Message(int i)
{
    return "Return-Path: <s" + std::to_string(i) + "@example.org>\nFrom: Sender " + std::to_string(i) +
           " <s" + std::to_string(i) + "@example.org>\nTo: you@example.org\nSubject: Folder mail " +
           std::to_string(i) + "\nDate: Mon, 1 Jan 2024 10:0" + std::to_string(i) +
           ":00 +0000\nContent-Type: text/plain; charset=utf-8\n\nBody of folder mail " + std::to_string(i) +
           ".\n";
}

// Answers every message box with its only button, after a screenshot of the first box of each caption.
class ShotBoxes : public wxTimer
{
public:
    explicit ShotBoxes(std::string prefix) : m_prefix(std::move(prefix)) { Start(50); }
    void Notify() override
    {
        // Only the program's message boxes: the progress and start dialogs end by themselves.
        auto* box = dynamic_cast<SingleLineStartStop*>(test::ModalStack::Instance().Top());
        if (!box)
            return;
        const std::string caption = box->GetTitle().utf8_string();
        if (m_shown != box)
        {
            // First sight: let it be drawn, then keep its picture.
            m_shown = box;
            return;
        }
        if (std::find(captions.begin(), captions.end(), caption) == captions.end())
            test::SaveScreenshot(box, m_prefix + "-" + caption, false);
        captions.push_back(caption);
        m_shown = nullptr;
        box->EndModal(wxID_OK);
    }
    bool Saw(const std::string& caption) const
    {
        return std::find(captions.begin(), captions.end(), caption) != captions.end();
    }
    std::vector<std::string> captions;

private:
    std::string m_prefix;
    wxDialog* m_shown = nullptr;
};

class ClientFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override { frame = test::OpenMainWindow("client folders test"); }
    void TearDown() override
    {
        test::CloseMainWindow(frame);
        for (const char* made : {".claws-mail", "Mail", ".opera", "Takeout"})
            fs::remove_all(Home() / made);
        Desktop() = saved;
    }

    // Chooses the client at position in the start dialog, keeps its default path (or takes folder) and
    // converts; returns what the path box showed.
    std::string Convert(int position, const std::string& folder, const std::string& shot)
    {
        test::StartDialogDriver driver(frame, position, folder);
        driver.m_onChosen = [&](CStartRecovery& dialog) { test::SaveScreenshot(&dialog, shot); };
        frame->OnSelectMailbox();
        EXPECT_TRUE(driver.Converted()) << "the start dialog was never shown";
        return driver.m_strPathShown;
    }

    test::Watchdog watchdog{std::chrono::seconds(300)};
    CMainFrame* frame = nullptr;
    DesktopServices saved = Desktop();
};

// Claws Mail keeps its settings in ~/.claws-mail (with an "addrbook" folder) and its mail where
// folderlist.xml says: the default path is that mailbox, and its scan ends in its inbox. The settings
// folder chosen instead has folders but no mail: "Invalid Folder", never "Conversion Complete".
TEST_F(ClientFoldersTest, ClawsMailStartsAtItsMailboxAndAnEmptyScanIsNoSuccess)
{
    WriteFixtureFile(
        Home() / ".claws-mail" / "folderlist.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<folderlist config_version=\"5\">\n"
        "<folder type=\"mh\" name=\"Mailbox\" path=\"Mail\" collapsed=\"0\">\n"
        "<folderitem type=\"inbox\" name=\"inbox\" path=\"inbox\"/>\n</folder>\n</folderlist>\n");
    WriteFixtureFile(Home() / ".claws-mail" / "addrbook" / "addrbook--index.xml", "<addressbook/>\n");
    for (int i = 1; i <= 3; ++i)
        WriteFixtureFile(Home() / "Mail" / "inbox" / std::to_string(i), Message(i));
    fs::create_directories(Home() / "Mail" / "trash");

    {
        ShotBoxes boxes("claws-mailbox");
        EXPECT_EQ(Convert(11, std::string(), "claws-start-dialog"), (Home() / "Mail").string());
        ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Conversion Complete"); }, 30000)) << "no scan end box";
        EXPECT_FALSE(boxes.Saw("Invalid Folder"));
        ASSERT_TRUE(PumpUntil([&] { return frame->StatusText(0) == "Items:3"; }, 30000))
            << frame->StatusText(0).utf8_string();
        EXPECT_TRUE(frame->SaveElementShown());
        EXPECT_TRUE(test::SaveScreenshot(frame, "claws-after-scan"));
    }
    {
        ShotBoxes boxes("claws-settings");
        Convert(11, (Home() / ".claws-mail").string(), "claws-settings-dialog");
        ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Invalid Folder"); }, 30000))
            << "no box for nothing found";
        test::Pump(300);
        EXPECT_FALSE(boxes.Saw("Conversion Complete"));
    }
}

// Opera keeps mail in ~/.opera/mail and its address book beside that folder. Its default path scans to
// the mail node, selected and loaded, with the Save element in the status bar and a "Contacts" node for
// the book; no "Invalid Folder" box follows the good scan.
TEST_F(ClientFoldersTest, OperaDefaultFolderScansToASelectedFolderWithItsBook)
{
    for (int i = 1; i <= 2; ++i)
        WriteFixtureFile(Home() / ".opera" / "mail" / "store" / "account1" / (std::to_string(i) + ".mbs"),
                         Message(i));
    WriteFixtureFile(Home() / ".opera" / "contacts.adr",
                     "Opera Hotlist version 2.0\n\n#CONTACT\n\tNAME=Ann Lee\n\tMAIL=ann@example.com\n\n");
    WriteFixtureFile(Home() / ".opera" / "bookmarks.adr",
                     "Opera Hotlist version 2.0\n\n#URL\n\tNAME=Example\n\n");

    ShotBoxes boxes("opera");
    EXPECT_EQ(Convert(12, std::string(), "opera-start-dialog"), (Home() / ".opera" / "mail").string());
    ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Conversion Complete"); }, 30000)) << "no scan end box";
    ASSERT_TRUE(PumpUntil([&] { return frame->StatusText(0) == "Items:2"; }, 30000))
        << frame->StatusText(0).utf8_string();
    test::Pump(500);
    EXPECT_FALSE(boxes.Saw("Invalid Folder"));
    const wxTreeItemId selected = frame->FolderTreeCtrl().GetSelection();
    ASSERT_TRUE(selected.IsOk()) << "no folder is selected";
    EXPECT_EQ(frame->FolderTreeCtrl().GetItemText(selected), "OperaMail");
    EXPECT_TRUE(frame->SaveElementShown());
    std::vector<std::string> names;
    for (TreeItem item : frame->Tree().Walk(frame->State().m_scan.m_hScanRootItem))
        names.push_back(frame->Tree().GetNode(item)->text);
    EXPECT_EQ(names, (std::vector<std::string>{Home().string() + "/.opera/mail", "OperaMail", "Contacts"}));
    EXPECT_TRUE(test::SaveScreenshot(frame, "opera-after-scan"));
}

// A Takeout export chosen as a folder: its folders of mailbox files without an extension keep their level
// (two inboxes, not two sibling "Inbox" nodes), its labels keep their own names, and the scan opens on the
// last folder named exactly "Inbox", listing its mail.
TEST_F(ClientFoldersTest, ATakeoutExportKeepsItsFoldersAndLabelsAndOpensOnItsInbox)
{
    const auto mbox = [](int i, const std::string& labels)
    {
        return "From s" + std::to_string(i) + "@example.org Mon Jan  1 10:00:00 2024\n" +
               (labels.empty() ? "" : "X-Gmail-Labels: " + labels + "\n") + Message(i);
    };
    const fs::path takeout = Home() / "Takeout";
    WriteFixtureFile(takeout / "New" / "Inbox", mbox(1, ""));
    WriteFixtureFile(takeout / "Old" / "Inbox", mbox(2, "") + mbox(3, ""));
    WriteFixtureFile(takeout / "Mail" / "All mail.mbox", mbox(4, "Junk") + mbox(5, "Draft") +
                                                             mbox(6, "Work") + mbox(7, "work") +
                                                             mbox(8, "inbox"));

    ShotBoxes boxes("takeout");
    Convert(2, takeout.string(), "takeout-start-dialog");
    ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Conversion Complete"); }, 30000)) << "no scan end box";
    ASSERT_TRUE(PumpUntil([&] { return frame->StatusText(0) == "Items:2"; }, 30000))
        << frame->StatusText(0).utf8_string();
    const wxTreeItemId selected = frame->FolderTreeCtrl().GetSelection();
    ASSERT_TRUE(selected.IsOk()) << "no folder is selected";
    EXPECT_EQ(frame->FolderTreeCtrl().GetItemText(selected), "Inbox");
    EXPECT_EQ(frame->FolderTreeCtrl().GetItemText(frame->FolderTreeCtrl().GetItemParent(selected)), "Old");

    std::multiset<std::string> paths;
    const TreeItem root = frame->State().m_scan.m_hScanRootItem;
    for (TreeItem item : frame->Tree().Walk(root))
    {
        std::string path;
        for (TreeItem a = item; a != 0 && a != root; a = frame->Tree().GetParent(a))
            path = frame->Tree().GetNode(a)->text + (path.empty() ? "" : "/" + path);
        if (!path.empty())
            paths.insert(path);
    }
    const std::multiset<std::string> expected = {
        "All mail", "All mail/Draft", "All mail/Junk", "All mail/Work", "All mail/inbox", "All mail/work",
        "New",      "New/Inbox",      "Old",           "Old/Inbox",
    };
    EXPECT_EQ(paths, expected);
    EXPECT_TRUE(test::SaveScreenshot(frame, "takeout-after-scan"));
}

// A Mozilla Mail folder with an LDIF book and a tab-separated book: "Contacts" holds one node per book,
// and choosing the LDIF book shows its cards and its mailing list in the contacts view.
TEST_F(ClientFoldersTest, MozillaBooksShowAsCards)
{
    const fs::path folder = Home() / "Mail" / "Mozilla";
    WriteFixtureFile(folder / "Inbox" / "1.txt", Message(1));
    WriteFixtureFile(folder / "abook.ldif",
                     "version: 1\n\ndn: cn=Ann Lee,mail=ann@example.com\nobjectclass: top\n"
                     "givenName: Ann\nsn: Lee\ncn: Ann Lee\nmail: ann@example.com\n"
                     "telephoneNumber: 555-0101\n\n"
                     "dn: cn=J\xC3\xBCrgen Kraus,mail=jk@example.org\ncn:: SsO8cmdlbiBLcmF1cw==\n"
                     "mail: jk@example.org\nmozillaHomeLocalityName: K\xC3\xB6ln\n\n"
                     "dn: cn=Team\nobjectclass: groupOfNames\ncn: Team\n"
                     "member: cn=Ann Lee,mail=ann@example.com\n"
                     "member: cn=J\xC3\xBCrgen Kraus,mail=jk@example.org\n");
    WriteFixtureFile(folder / "friends.txt",
                     "Bo\tChen\tBo Chen\t\tbo@example.org" + std::string(32, '\t') + "\n");

    ShotBoxes boxes("mozilla");
    Convert(13, folder.string(), "mozilla-start-dialog");
    ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Conversion Complete"); }, 30000)) << "no scan end box";
    ASSERT_TRUE(PumpUntil([&] { return frame->StatusText(0) == "Items:1"; }, 30000))
        << frame->StatusText(0).utf8_string();
    TreeItem ldif = 0;
    for (TreeItem item : frame->Tree().Walk(frame->State().m_scan.m_hScanRootItem))
        if (frame->Tree().GetNode(item)->text == "abook.ldif")
            ldif = item;
    ASSERT_NE(ldif, 0u);
    frame->FolderTreeCtrl().SyncFromModel();
    frame->FolderTreeCtrl().SelectItem(frame->FolderTreeCtrl().ItemOf(ldif));
    ASSERT_TRUE(PumpUntil([&] { return frame->ContactView().Cards().CardCount() == 3; }, 30000))
        << frame->ContactView().Cards().CardCount();
    EXPECT_EQ(frame->StatusText(0), "Items:3");
    std::vector<std::string> names;
    for (const ContactsDetailsData& card : frame->State().m_views.m_arrContacts)
        names.push_back(card.m_strName);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann Lee", "J\xC3\xBCrgen Kraus", "Team"}));
    EXPECT_TRUE(test::SaveScreenshot(frame, "mozilla-ldif-cards"));
}

// Select Identity's chooser: each of these clients has its own title, and it opens at the path the box
// shows (the client's default folder) or, with none, at the home folder.
TEST_F(ClientFoldersTest, FolderChooserTitlesAndStartFolders)
{
    fs::create_directories(Home() / "Mail");
    fs::create_directories(Home() / ".opera" / "mail");
    struct Pick
    {
        std::string title, start;
    };
    std::vector<Pick> picks;
    Desktop().pickFolder = [&](wxWindow*, const wxString& title, const std::string& start)
    {
        picks.push_back({title.utf8_string(), start});
        return std::optional<std::string>();
    };
    const struct
    {
        int position;
        const char* title;
        std::string start;
    } cases[] = {
        {11, "Select 'ClawsMail' folder", (Home() / "Mail").string()},
        {15, "Select 'Sylpheed' folder", (Home() / "Mail").string()},
        {12, "Select 'OperaMail' folder", (Home() / ".opera" / "mail").string()},
        {13, "Select 'MozillaMail' folder", Home().string()},
        {7, "Select 'AppleMail' folder", Home().string()},
    };
    test::Drive([&] { frame->OnSelectMailbox(); },
                [&](test::DialogDriver& d)
                {
                    ASSERT_TRUE(d.WaitFor("Select MBOX"));
                    for (const auto& c : cases)
                    {
                        const size_t before = test::OnUi([&] { return picks.size(); });
                        test::OnUi(
                            [&]
                            {
                                frame->StartDialog()->SelectClient(c.position);
                                return true;
                            });
                        ASSERT_TRUE(d.Press("Select MBOX", "Select Identity"));
                        ASSERT_TRUE(d.WaitUntil([&]
                                                { return test::OnUi([&] { return picks.size(); }) > before; },
                                                "the folder chooser"));
                        const Pick pick = test::OnUi([&] { return picks.back(); });
                        EXPECT_EQ(pick.title, c.title) << c.position;
                        EXPECT_EQ(pick.start, c.start) << c.position;
                    }
                    ASSERT_TRUE(d.Close("Select MBOX"));
                });
    EXPECT_EQ(picks.size(), std::size(cases));
}

// Each way of keeping mail sets up the start dialog its own way: clients of one message a file are chosen
// by folder only (Select File and Find File off), the others pick files through their own filter, and
// every client's folder chooser has its title.
TEST_F(ClientFoldersTest, SelectFileFilterAndChooserTitleFollowTheClient)
{
    std::vector<std::string> filters, titles;
    Desktop().pickFile =
        [&](wxWindow*, const wxString&, const wxString& wildcard, const wxString&, bool, const std::string&)
    {
        filters.push_back(wildcard.utf8_string());
        return std::optional<std::string>();
    };
    Desktop().pickFolder = [&](wxWindow*, const wxString& title, const std::string&)
    {
        titles.push_back(title.utf8_string());
        return std::optional<std::string>();
    };
    const struct
    {
        int position;
        const char* filter; // nullptr: Select File and Find File are off
        const char* title;
    } cases[] = {
        {1, "*.*|*.*", "Select Source"},                                    // Thunderbird
        {2, "MBOX Files (*.mbox)|*.mbox", "Select Source"},                 // Google Takeout
        {5, "MBX Files (*.MBX)|*.MBX;*.mbx", "Select \"MBX\" mail folder"}, // Eudora
        {6, "MBOX Files (*.mbox)|*.mbox", "Select 'MacMBOX' mail folder"},  // Entourage
        {7, nullptr, "Select 'AppleMail' folder"},
        {11, nullptr, "Select 'ClawsMail' folder"},
        {13, nullptr, "Select 'MozillaMail' folder"},
        {17, "*.*|*.*", "Select Source"}, // Mutt
    };
    test::Drive(
        [&] { frame->OnSelectMailbox(); },
        [&](test::DialogDriver& d)
        {
            ASSERT_TRUE(d.WaitFor("Select MBOX"));
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.position);
                test::OnUi(
                    [&]
                    {
                        frame->StartDialog()->SelectClient(c.position);
                        return true;
                    });
                EXPECT_EQ(d.Enabled("Select MBOX", "Select File"), c.filter != nullptr);
                EXPECT_EQ(d.Enabled("Select MBOX", "Find File"), c.filter != nullptr);
                if (c.filter)
                {
                    const size_t before = test::OnUi([&] { return filters.size(); });
                    ASSERT_TRUE(d.Press("Select MBOX", "Select File"));
                    ASSERT_TRUE(d.WaitUntil([&]
                                            { return test::OnUi([&] { return filters.size(); }) > before; },
                                            "the file chooser"));
                    EXPECT_EQ(test::OnUi([&] { return filters.back(); }), c.filter);
                }
                const size_t before = test::OnUi([&] { return titles.size(); });
                ASSERT_TRUE(d.Press("Select MBOX", "Select Identity"));
                ASSERT_TRUE(d.WaitUntil([&] { return test::OnUi([&] { return titles.size(); }) > before; },
                                        "the folder chooser"));
                EXPECT_EQ(test::OnUi([&] { return titles.back(); }), c.title);
            }
            ASSERT_TRUE(d.Close("Select MBOX"));
        });
}

// The folder the toolkit's chooser shows, asked of GTK itself (looked up at run time: the tests are not
// built against GTK's headers); empty when it cannot be asked.
std::string ChooserFolder(wxDirDialog* chooser)
{
    using CurrentFolder = char* (*)(void*);
    using Free = void (*)(void*);
    const auto current =
        reinterpret_cast<CurrentFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
    const auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    if (!chooser || !current || !release)
        return std::string();
    char* folder = current(chooser->m_widget);
    const std::string text = folder ? folder : "";
    release(folder);
    return text;
}

// The desktop's own folder chooser opens at the folder it is given, not on its empty "Recent" page (the
// screenshot shows the folder's contents and the title in the window manager's title bar).
TEST_F(ClientFoldersTest, TheDesktopChooserOpensAtTheStartFolder)
{
    const fs::path start = Home() / "Mail" / "Archive";
    fs::create_directories(start / "Old mail");
    WriteFixtureFile(start / "marker-file.txt", "x");
    bool shot = false;
    std::string shownPath;
    const auto chooser = [] { return dynamic_cast<wxDirDialog*>(test::ModalStack::Instance().Top()); };
    test::Drive([&] { Desktop().pickFolder(frame, "Select 'ClawsMail' folder", start.string()); },
                [&](test::DialogDriver& d)
                {
                    // The toolkit's chooser keeps its title in its own window, not in the dialog's.
                    ASSERT_TRUE(d.WaitUntil([&] { return test::OnUi([&] { return chooser() != nullptr; }); },
                                            "the desktop's folder chooser"));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                    test::OnUi(
                        [&]
                        {
                            shownPath = ChooserFolder(chooser());
                            shot = test::SaveScreenRect(wxRect(0, 0, 1280, 1024), "desktop-folder-chooser");
                            chooser()->EndModal(wxID_CANCEL);
                            return true;
                        });
                });
    EXPECT_TRUE(shot);
    EXPECT_EQ(shownPath, start.string());
}

} // namespace
} // namespace velquin
