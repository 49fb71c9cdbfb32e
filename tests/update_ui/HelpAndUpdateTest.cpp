// The Help ribbon's commands and the update wizard in the real window: About shows the build's version
// and the system, the help book opens only from inside the install folder, only web addresses reach the
// browser, and the update wizard walks its pages against a local HTTPS server, never running what it
// downloaded. Screenshots are kept under the build folder.
#include "VelquinBuildInfo.h"
#include "app/CNewAboutDlg.h"
#include "frame/ProductLinks.h"
#include "output/ui/DialogHelpers.h"
#include "platform/OsRelease.h"
#include "platform/SettingsStore.h"
#include "support/DialogDriver.h"
#include "support/LocalHttpsServer.h"
#include "update/ui/CUpdateFinalPage.h"
#include "update/ui/CUpdateProcessPage.h"
#include "update/ui/CUpdatePropertySheet.h"

#include <gtest/gtest.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{
namespace
{

namespace fs = std::filesystem;
using test::BoxAnswerer;
using test::DialogDriver;
using test::Drive;
using test::Pump;
using test::PumpUntil;

void SetProductValue(const std::string& name, const std::string& text)
{
    RegValue value;
    value.type = RegType::String;
    value.text = text;
    ASSERT_TRUE(
        SettingsStore::Instance().SetValue("HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin", name, value));
}

void SetProductDword(const std::string& name, uint32_t number)
{
    RegValue value;
    value.type = RegType::Dword;
    value.dword = number;
    ASSERT_TRUE(
        SettingsStore::Instance().SetValue("HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin", name, value));
}

class HelpAndUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Desktop();
        Desktop().openWebLink = [this](const std::string& url)
        {
            opened.push_back(url);
            return true;
        };
        Desktop().openFolder = [this](const std::string& folder)
        {
            folders.push_back(folder);
            return true;
        };
        for (const char* name :
             {"Path", "HelpTypeLink", "SupLink", "SupText", "KB", "Edition", "WhatsNew", "Update"})
            SetProductValue(name, "");
        SetProductDword("HelpType", 0);
        frame = test::OpenMainWindow("help and update test");
    }
    void TearDown() override
    {
        test::CloseMainWindow(frame);
        Desktop() = m_saved;
    }

    CMainFrame* frame = nullptr;
    std::vector<std::string> opened;
    std::vector<std::string> folders;

private:
    DesktopServices m_saved;
};

// About shows the version the build was made with and the system's name from os-release; the support
// link opens only a web address, and turns purple once opened; the licence page opens in the browser.
TEST_F(HelpAndUpdateTest, AboutShowsTheBuildVersionAndTheSystem)
{
    SetProductValue("SupText", "Contact support");
    SetProductValue("SupLink", "https://support.example.org/velquin");
    SetProductValue("Edition", "Home");
    Drive([&] { frame->OnAppAbout(); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("About"));
              test::OnUi(
                  [&]
                  {
                      auto* about = dynamic_cast<CNewAboutDlg*>(test::ModalDialog("About"));
                      ASSERT_NE(about, nullptr);
                      EXPECT_EQ(about->VersionText(), VELQUIN_VERSION_TEXT);
                      EXPECT_EQ(about->SystemName().utf8_string(), ReadOsRelease().strName);
                      EXPECT_EQ(about->SupportText(), "Contact support");
                      EXPECT_TRUE(test::SaveScreenshot(about, "about-dialog"));
                  });
              ASSERT_TRUE(d.ClickLink("About", "Contact support"));
              ASSERT_TRUE(d.Press("About", "View User License"));
              ASSERT_TRUE(d.WaitUntil([&] { return opened.size() == 2; }, "two pages opened"));
              EXPECT_TRUE(test::OnUi(
                  [] { return dynamic_cast<CNewAboutDlg*>(test::ModalDialog("About"))->LinkVisited(); }));
              ASSERT_TRUE(d.Press("About", "Close"));
          });
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://support.example.org/velquin", CNewAboutDlg::kLicenseUrl}));

    // A support address that is no web address hides the link.
    SetProductValue("SupLink", "file:///etc/passwd");
    Drive([&] { frame->OnAppAbout(); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("About"));
              EXPECT_EQ(
                  test::OnUi(
                      [] { return dynamic_cast<CNewAboutDlg*>(test::ModalDialog("About"))->SupportText(); }),
                  "");
              ASSERT_TRUE(d.Press("About", "Close"));
          });
}

// Help Topics by HelpType: the book of the install folder, and nothing from outside it (a planted folder
// says the help is not installed); without an install folder the book the build put beside the program;
// a help page, support and knowledge base open only web addresses.
TEST_F(HelpAndUpdateTest, HelpOpensOnlyTheInstalledBookAndWebAddresses)
{
    test::TempDir planted;
    fs::create_directory(planted.Path() / "install");
    fs::create_directory_symlink(fs::path(VELQUIN_SOURCE_DIR) / "res" / "help", planted.Path() / "install" / "help");

    struct Case
    {
        const char* id;
        int helpType;
        const char* path;
        const char* link;
        bool bookShown;
        bool notInstalledBox;
        const char* opened;
    };
    const std::string planterPath = (planted.Path() / "install").string();
    const std::string resPath = std::string(VELQUIN_SOURCE_DIR) + "/res";
    const Case cases[] = {
        {"book of the install folder", 1, resPath.c_str(), "", true, false, ""},
        {"type 0 shows the book too", 0, resPath.c_str(), "", true, false, ""},
        {"no install folder: the book beside the program", 1, "", "", true, false, ""},
        {"book linked from outside the folder", 1, planterPath.c_str(), "", false, true, ""},
        {"relative install folder", 1, "res", "", false, true, ""},
        {"help page", 2, "", "https://help.example.org/", false, false, "https://help.example.org/"},
        {"help page that is a program", 2, "", "/usr/bin/xterm", false, false, ""},
        {"unknown help type", 3, resPath.c_str(), "", false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        SetProductDword("HelpType", static_cast<uint32_t>(c.helpType));
        SetProductValue("Path", c.path);
        SetProductValue("HelpTypeLink", c.link);
        frame->ReadProductLinks();
        opened.clear();
        BoxAnswerer answerer(wxID_OK);
        frame->OnHelpTopics();
        Pump(300);
        wxHtmlHelpController* help = frame->HelpController();
        const bool shown = help && help->GetFrame() && help->GetFrame()->IsShown();
        EXPECT_EQ(shown, c.bookShown);
        if (shown)
        {
            if (c.helpType == 1)
            {
                EXPECT_TRUE(test::SaveScreenshot(help->GetFrame(), "help-book"));
            }
            help->GetFrame()->Close();
        }
        Pump(100);
        EXPECT_EQ(answerer.Saw("Help Topics"), c.notInstalledBox);
        EXPECT_EQ(opened, c.opened[0] ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
    }

    SetProductValue("Path", "");
    opened.clear();
    SetProductValue("SupLink", "javascript:alert(1)");
    SetProductValue("KB", "https://kb.example.org/");
    frame->OnSupport();
    frame->OnKnowledgeBase();
    EXPECT_EQ(opened, std::vector<std::string>{"https://kb.example.org/"});
}

// A label's text with the line breaks its wrapping put in.
std::string Unwrapped(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

CUpdatePropertySheet* Wizard()
{
    return dynamic_cast<CUpdatePropertySheet*>(test::ModalDialog("Update Wizard"));
}

// The wizard against a local server: the offer on the first page, the download on the second, and on
// Finish the folder of the verified file (never the file itself). A refused download says why and
// leaves only Finish, which opens nothing. A server that cannot be reached says so, with no Next.
TEST_F(HelpAndUpdateTest, UpdateWizardWalksItsPagesAgainstALocalServer)
{
    test::LocalHttpsServer server;
    const std::string key = server.Running() ? server.MakeKey() : std::string();
    if (key.empty())
        GTEST_SKIP() << "no local HTTPS server or minisign (installed by scripts/setup)";
    const std::string installer = "#!/bin/sh\necho never run\n" + std::string(300000, 'v');
    server.Put(server.Product() / "Velquin.txt", "9.9.9.9 velquin-setup.bin\n");
    server.Put(server.Product() / "velquin-setup.bin", installer);
    const fs::path list = server.Product() / "Velquin.list";
    const auto publish = [&](const std::string& listed)
    {
        server.Put(list, test::LocalHttpsServer::ListLine(listed, "velquin-setup.bin"));
        ASSERT_TRUE(server.Sign(list));
    };
    publish(installer);
    SetProductValue("UpdateServer", server.Url());
    SetProductValue("UpdateCaFile", server.CaFile().string());
    SetProductValue("UpdatePublicKey", key);
    SetProductValue("WhatsNew", "https://www.example.org/whats-new");
    SetProductValue("Update", "https://www.example.org/release");

    Drive([&] { frame->OnUpdateWizard(); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Update Wizard"));
              EXPECT_EQ(Unwrapped(d.Text("Update Wizard", "UpdateState")),
                        "A new update 9.9.9.9 is available. Click Next to proceed further.");
              test::OnUi([] { EXPECT_TRUE(test::SaveScreenshot(Wizard(), "update-wizard-offer")); });
              ASSERT_TRUE(d.ClickLink("Update Wizard", "What's New?"));
              ASSERT_TRUE(d.SetCheck("Update Wizard", "Check updates at startup", true));
              ASSERT_TRUE(d.Press("Update Wizard", "Next >"));
              ASSERT_TRUE(
                  d.WaitUntil([] { return Wizard() && Wizard()->FinalPage()->Ended(); }, "download ended"));
              EXPECT_EQ(d.Text("Update Wizard", "DownloadStatus"), "Updates downloaded successfully.");
              test::OnUi(
                  []
                  {
                      EXPECT_FALSE(Wizard()->Button(wxID_CANCEL)->IsShown());
                      EXPECT_TRUE(test::SaveScreenshot(Wizard(), "update-wizard-downloaded"));
                  });
              ASSERT_TRUE(d.Press("Update Wizard", "Finish"));
              ASSERT_TRUE(d.WaitGone("Update Wizard"));
          });
    const fs::path kept = SettingsStore::Instance().PrivateFolder() / "updates" / "velquin-setup.bin";
    EXPECT_TRUE(fs::is_regular_file(kept));
    EXPECT_EQ(folders, std::vector<std::string>{kept.parent_path().string()});
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.org/whats-new"});
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(SettingsStore::Instance()
                  .GetValue("HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin", "AutoUpdate")
                  .value_or(RegValue{})
                  .dword,
              1u);

    // The list now names other bytes: the download is refused, deleted, and Finish opens nothing.
    fs::remove(kept);
    folders.clear();
    publish(installer + "x");
    BoxAnswerer answerer(wxID_OK);
    Drive([&] { frame->OnUpdateWizard(); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Update Wizard"));
              ASSERT_TRUE(d.Press("Update Wizard", "Next >"));
              ASSERT_TRUE(
                  d.WaitUntil([] { return Wizard() && Wizard()->FinalPage()->Ended(); }, "download ended"));
              ASSERT_TRUE(d.WaitUntil([&] { return answerer.Saw("Stop Process"); }, "the refusal's box"));
              EXPECT_EQ(d.Text("Update Wizard", "DownloadStatus"), "The download was refused and deleted.");
              ASSERT_TRUE(d.ClickLink("Update Wizard", "Visit upgrade page "));
              test::OnUi([] { EXPECT_TRUE(test::SaveScreenshot(Wizard(), "update-wizard-refused")); });
              ASSERT_TRUE(d.Press("Update Wizard", "Finish"));
              ASSERT_TRUE(d.WaitGone("Update Wizard"));
          });
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(folders.empty());
    EXPECT_EQ(opened.back(), "https://www.example.org/release");

    // No server: said on the first page, without Next.
    SetProductValue("UpdateServer", "https://127.0.0.1:1");
    Drive([&] { frame->OnUpdateWizard(); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Update Wizard"));
              EXPECT_EQ(Unwrapped(d.Text("Update Wizard", "UpdateState")),
                        "Connection to server could not be established. Please try later.");
              EXPECT_FALSE(test::OnUi([] { return Wizard()->Button(wxID_FORWARD)->IsShown(); }));
              test::OnUi([] { EXPECT_TRUE(test::SaveScreenshot(Wizard(), "update-wizard-no-server")); });
              ASSERT_TRUE(d.Press("Update Wizard", "Cancel"));
              ASSERT_TRUE(d.WaitGone("Update Wizard"));
          });
}

// On a machine where nothing has written the program's key yet, ticking "Check updates at startup" is
// kept for the next start (the key is made), and unticking it is kept too.
TEST(AutoUpdateTick, KeptWhenTheProgramsKeyDoesNotExistYet)
{
    test::TempDir fresh;
    SettingsStore::Instance().SetFiles(fresh.Path() / "user.ini", fresh.Path() / "system.ini");
    // The default update server is not asked from a test: every connection goes to a closed port.
    ::setenv("https_proxy", "http://127.0.0.1:1", 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    CMainFrame* frame = test::OpenMainWindow("auto update test");
    for (const bool tick : {true, false})
    {
        SCOPED_TRACE(tick ? "ticked" : "unticked");
        Drive([&] { frame->OnUpdateWizard(); },
              [&](DialogDriver& d)
              {
                  ASSERT_TRUE(d.WaitFor("Update Wizard"));
                  ASSERT_TRUE(d.SetCheck("Update Wizard", "Check updates at startup", tick));
                  ASSERT_TRUE(d.Press("Update Wizard", "Cancel"));
                  ASSERT_TRUE(d.WaitGone("Update Wizard"));
              });
        EXPECT_EQ(ReadProductLinks().bAutoUpdate, tick ? 1 : 0);
    }
    test::CloseMainWindow(frame);
    ::unsetenv("https_proxy");
    SettingsStore::Instance().SetFiles(SettingsStore::DefaultUserFile(), SettingsStore::DefaultSystemFile());
}

} // namespace
} // namespace velquin

int main(int argc, char** argv)
{
    return velquin::test::RunWindowTests(argc, argv);
}
