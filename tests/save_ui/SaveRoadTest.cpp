// The whole road through the real window under a virtual X server: Select Mailbox opens the start
// dialog, "Thunderbird" and a generated profile are chosen, Convert scans it behind the progress dialog,
// "Conversion Complete" is answered, two folders are ticked in the tree, and Save goes through "Save As",
// the destination or the Microsoft 365 login, the save job and "Saving Completed" for every output kind;
// each output is read back by readers that are not ours (tests/save/check_saved_mail.py, and pffexport
// for the PST). The conversion log is saved through the Log Report. A driver thread acts on the dialogs
// as a user would; screenshots of the start dialog, the window after the scan and the completion dialog
// are kept under the build folder. A Claws Mail folder, an Eudora folder and a Google Takeout export take
// the same road to a PST.
#include "app/CMainFrame.h"
#include "app/CStartRecovery.h"
#include "output/SaveDestination.h"
#include "output/ui/DialogHelpers.h"
#include "platform/SettingsStore.h"
#include "sources/CClawsMail.h"
#include "state/MailClientTable.h"
#include "store/OutlookProfiles.h"
#include "support/DialogDriver.h"
#include "support/MailFixtures.h"
#include "support/RunTool.h"
#include "support/TakeoutFixture.h"
#include "support/TempDir.h"
#include "views/CLeftTreeCtrl.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

// Xlib last: its macros would break the headers above.
#include "support/WindowShot.h"
#include "support/XWindowSearch.h"

namespace velquin
{
namespace
{
namespace fs = std::filesystem;
using test::DialogDriver;
using test::Drive;
using test::OnUi;

class SaveRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::Instance().SetFiles(dir.Path() / "settings.ini", dir.Path() / "system.ini");
        InstallOutlookProfiles();
        // The desktop's pickers cannot be driven under the test display: they answer from the test.
        desktop = Desktop();
        Desktop().pickFolder = [this](wxWindow*, const wxString&, const std::string& start)
        {
            pickStarts.push_back(start);
            return std::optional<std::string>(pick);
        };
        Desktop().pickFile = [this](wxWindow*, const wxString&, const wxString&, const wxString&, bool,
                                    const std::string& start)
        {
            pickStarts.push_back(start);
            return std::optional<std::string>(pick);
        };
        Desktop().openFolder = [this](const std::string& folder)
        {
            opened.push_back(folder);
            return true;
        };
        frame = test::OpenMainWindow("save road test");
        test::MakeThunderbirdProfile(profile);
    }
    void TearDown() override
    {
        test::CloseMainWindow(frame);
        Desktop() = desktop;
        SetRdoProfileResolver({});
        SetRdoProfileLister({});
        SettingsStore::Instance().SetFiles({}, {});
    }

    // Select Mailbox: the start dialog with the client ("Thunderbird" unless a test chose another) and
    // its folder, Convert, the check and the scan behind their wait dialogs, and "Conversion Complete"
    // answered once the first folder is loaded. shots: keep pictures of the start dialog and of the
    // window after the scan.
    void ScanThroughTheStartDialog(bool shots = false, const std::string& firstFolderItems = "Items:3")
    {
        Drive([&] { frame->OnSelectMailbox(); },
              [&](DialogDriver& d)
              {
                  ASSERT_TRUE(d.WaitFor("Select MBOX"));
                  ASSERT_TRUE(d.SelectItem("Select MBOX", "choice", client.position));
                  // The list's texts are indented by a space, as the client table has them.
                  EXPECT_EQ(
                      OnUi(
                          []
                          {
                              auto* list =
                                  test::FindControl<wxChoice>(test::ModalDialog("Select MBOX"), "choice");
                              return list ? list->GetStringSelection().Strip(wxString::both).utf8_string()
                                          : std::string();
                          }),
                      client.name);
                  // What the desktop's folder chooser of Select Identity hands to the dialog.
                  ASSERT_TRUE(OnUi(
                      [this]
                      {
                          auto* start = dynamic_cast<CStartRecovery*>(test::ModalDialog("Select MBOX"));
                          if (start)
                              start->ApplyIdentityFolder(client.folder.string());
                          return start != nullptr;
                      }));
                  ASSERT_TRUE(d.Enabled("Select MBOX", "Convert"));
                  if (shots)
                      TakeShot(d, "Select MBOX", client.shots + "-start-dialog");
                  ASSERT_TRUE(d.Press("Select MBOX", "Convert"));
                  ASSERT_TRUE(d.WaitFor("Conversion Complete"));
                  ASSERT_TRUE(d.Press("Conversion Complete", "OK"));
                  ASSERT_TRUE(d.WaitGone("Conversion Complete"));
              });
        ASSERT_EQ(frame->State().m_outcome.m_strScanState, "ScanCompleted");
        ASSERT_TRUE(test::PumpUntil([&] { return frame->StatusText(0) == firstFolderItems; }, 60000))
            << frame->StatusText(0).utf8_string();
        if (shots)
            EXPECT_TRUE(test::SaveScreenshot(frame, client.shots + "-after-scan"));
    }

    // A picture of the topmost dialog, taken from the driver thread once the dialog has been drawn.
    static void TakeShot(const DialogDriver& d, const wxString& title, const std::string& name)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(test::SaveScreenRect(d.ScreenRect(title), name)) << name;
    }

    // Ticks exactly the folders of those tree texts by clicking check boxes in the tree, as a user does:
    // the scan root's box first (all off), then each folder's (with its subfolders). Keeps the mail
    // folders that end up ticked.
    void Tick(const std::set<std::string>& names)
    {
        FolderTreeModel& tree = frame->Tree();
        CLeftTreeCtrl& control = frame->FolderTreeCtrl();
        const TreeItem root = frame->State().m_scan.m_hScanRootItem;
        const auto click = [&](TreeItem node)
        {
            wxTreeEvent event(wxEVT_TREE_STATE_IMAGE_CLICK, &control, control.ItemOf(node));
            control.GetEventHandler()->ProcessEvent(event);
        };
        if (tree.GetCheck(root) != CheckState::Unchecked)
            click(root);
        if (tree.GetCheck(root) != CheckState::Unchecked)
            click(root); // a mixed root goes to ticked first
        ASSERT_EQ(tree.GetCheck(root), CheckState::Unchecked);
        size_t found = 0;
        for (TreeItem item : tree.Walk(root))
            if (names.count(tree.GetNode(item)->text))
            {
                click(item);
                ++found;
            }
        ASSERT_EQ(found, names.size());
        ticked.clear();
        for (TreeItem item : tree.Walk(root))
            if (const auto node = tree.GetNode(item); item != root && node->data.nKind == kFolderMail &&
                                                      !node->data.nEmpty &&
                                                      tree.GetCheck(item) == CheckState::Checked)
                ticked.push_back(item);
    }

    // The manifest of the ticked folders for the checker: their output folder names and mailboxes.
    fs::path Manifest()
    {
        FolderTreeModel& tree = frame->Tree();
        const TreeItem root = frame->State().m_scan.m_hScanRootItem;
        std::string json = "[";
        for (TreeItem item : ticked)
        {
            std::string folder;
            for (TreeItem a = item; a != 0 && a != root; a = tree.GetParent(a))
                folder = tree.GetNode(a)->text + (folder.empty() ? "" : "/" + folder);
            const std::string path = tree.GetNode(item)->data.strPath;
            json += std::string(json.size() > 1 ? "," : "") + "{\"folder\":\"" + folder + "\",";
            if (ChosenStoreKind(frame->State().m_selection) == MailStoreKind::MessageFiles)
            {
                // A folder of message files: the files it holds.
                std::string files;
                for (const std::string& file : CClawsMail::ListMessageFiles(path))
                    files += (files.empty() ? "\"" : ",\"") + file + "\"";
                json += "\"files\":[" + files + "]}";
            }
            else
                json += "\"mbox\":\"" + path + "\",\"label\":\"\"}";
        }
        const fs::path path = dir.Path() / "manifest.json";
        test::WriteFixtureFile(path, json + "]");
        return path;
    }

    // Save through the dialogs: the option (and format), a destination or the login, and the completion
    // dialog, whose message is returned. A picture of the completion dialog is kept under shotName;
    // inCompletion acts on the completion dialog before its OK.
    std::string SaveThroughDialogs(const wxString& option, int format, const std::string& shotName = "",
                                   const std::function<void(DialogDriver&)>& inCompletion = {})
    {
        pick = out.string();
        std::string message;
        // The destination box offers the folder of the last save while that folder is still there.
        std::string offered = ReadLastDestination();
        if (!fs::is_directory(offered))
            offered.clear();
        Drive([&] { frame->OnSaveConvertedFile(); },
              [&](DialogDriver& d)
              {
                  ASSERT_TRUE(d.WaitFor("Save As"));
                  ASSERT_TRUE(d.ChooseOption("Save As", option));
                  if (format > 0)
                      ASSERT_TRUE(d.SelectItem("Save As", "FormatList", format));
                  ASSERT_TRUE(d.Press("Save As", "Next"));
                  if (option == "Export to Microsoft 365")
                  {
                      ASSERT_TRUE(d.WaitFor("Microsoft 365 Login Details"));
                      ASSERT_TRUE(d.Press("Microsoft 365 Login Details", "Save"));
                  }
                  else
                  {
                      ASSERT_TRUE(d.WaitFor("Choose Destination"));
                      EXPECT_EQ(d.Value("Choose Destination", "DestinationPath"), offered)
                          << "the destination starts empty, or with the last save's folder";
                      ASSERT_TRUE(d.Press("Choose Destination", "Browse"));
                      ASSERT_TRUE(d.WaitUntil(
                          []
                          {
                              return test::FindControl<wxButton>(test::ModalDialog("Choose Destination"),
                                                                 "Save") &&
                                     test::FindControl<wxButton>(test::ModalDialog("Choose Destination"),
                                                                 "Save")
                                         ->IsEnabled();
                          },
                          "Save enabled after Browse"));
                      ASSERT_TRUE(d.Press("Choose Destination", "Save"));
                      // The picker opened at a folder (the shown path's, else home), never on the
                      // desktop's Recent page.
                      const std::string start =
                          OnUi([&] { return pickStarts.empty() ? "" : pickStarts.back(); });
                      EXPECT_TRUE(fs::path(start).is_absolute() && fs::is_directory(start)) << start;
                  }
                  ASSERT_TRUE(d.WaitFor("Saving Completed"));
                  message = d.Text("Saving Completed", "Message");
                  if (!shotName.empty())
                      TakeShot(d, "Saving Completed", shotName);
                  if (option != "Export to Microsoft 365")
                  {
                      ASSERT_TRUE(d.ClickLink("Saving Completed", "Open Containing Folder"));
                      ASSERT_TRUE(
                          d.WaitUntil([this] { return !opened.empty(); }, "the output folder opened"));
                  }
                  if (inCompletion)
                      inCompletion(d);
                  ASSERT_TRUE(d.Press("Saving Completed", "OK"));
                  ASSERT_TRUE(d.WaitGone("Saving Completed"));
              });
        return message;
    }

    void Check(const std::string& kind, const fs::path& output, int64_t saved)
    {
        const test::ToolOutput check = test::RunTool(
            "python3 " + test::ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/check_saved_mail.py") +
            " " + test::ShellQuote(Manifest()) + " " + kind + " " + test::ShellQuote(output));
        EXPECT_EQ(check.m_nExit, 0) << kind << ": " << check.m_strOut;
        EXPECT_NE(check.m_strOut.find("saved: " + std::to_string(saved) + "\n"), std::string::npos)
            << kind << ": " << check.m_strOut;
    }

    // The second PST reader: every message pffexport finds, by subject.
    std::multiset<std::string> PffSubjects(const fs::path& pst)
    {
        const fs::path target = dir.Path() / ("pff-" + std::to_string(++pffRuns));
        const test::ToolOutput pff =
            test::RunTool("pffexport -q -m all -t " + test::ShellQuote(target) + " " + test::ShellQuote(pst));
        EXPECT_EQ(pff.m_nExit, 0) << pff.m_strOut;
        const test::ToolOutput summary = test::RunTool(
            "python3 " + test::ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/pst/summarize_export.py") +
            " pff " + test::ShellQuote(fs::path(target.string() + ".export")));
        std::multiset<std::string> subjects;
        std::istringstream lines(summary.m_strOut);
        for (std::string line; std::getline(lines, line);)
        {
            const size_t tab = line.find('\t');
            subjects.insert(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
        }
        return subjects;
    }

    // The client chosen in the start dialog: its place in the list, its text there, the folder handed
    // to Select Identity and the start of its screenshots' names.
    struct Client
    {
        int position;
        std::string name;
        fs::path folder;
        std::string shots;
    };

    test::Watchdog watchdog{std::chrono::seconds(900)};
    test::TempDir dir;
    fs::path profile = dir.Path() / "profile";
    Client client{1, "Thunderbird", profile, "save-road"};
    fs::path out = dir.Path() / "out";
    std::string pick;
    std::vector<std::string> pickStarts; // where each picker was asked to open
    std::vector<std::string> opened;
    std::vector<TreeItem> ticked;
    int pffRuns = 0;
    DesktopServices desktop;
    CMainFrame* frame = nullptr;
};

// The road of a user: the start dialog, the scan, two ticked folders saved as a new PST and as each file
// kind. The completion dialog counts them, its link opens the output folder, and the independent readers
// find exactly those mails.
TEST_F(SaveRoadTest, AProfileIsConvertedAndTwoFoldersAreSavedAsEveryKind)
{
    fs::create_directories(out);
    ScanThroughTheStartDialog(true);
    struct Case
    {
        const char* kind;
        const char* option;
        int format;
    };
    const Case cases[] = {{"pst", "Save As PST", 0},    {"msg", "Other Formats", 1},
                          {"eml", "Other Formats", 2},  {"rtf", "Other Formats", 3},
                          {"html", "Other Formats", 5}, {"pdf", "Other Formats", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const bool pst = c.kind == std::string("pst");
        Tick({"Inbox", "Sent"});
        opened.clear();
        const std::string message = SaveThroughDialogs(c.option, c.format, pst ? "saving-completed" : "");
        const SaveOutcome& outcome = frame->State().m_outcome.m_saveOutcome;
        // Inbox (3) with its subfolder Work (2), and Sent (1).
        EXPECT_EQ(outcome.nSaved, 6) << message;
        EXPECT_TRUE(outcome.Complete()) << outcome.strError;
        EXPECT_NE(message.find("saved successfully"), std::string::npos) << message;
        EXPECT_NE(message.find("Items saved: 6"), std::string::npos) << message;
        EXPECT_EQ(frame->State().m_outcome.m_strSaveState, "SaveCompleted");
        const fs::path folder = frame->State().m_output.m_strOutputFolder;
        EXPECT_EQ(folder.parent_path(), out);
        EXPECT_EQ(opened, std::vector<std::string>{folder.string()});
        Check(c.kind, pst ? folder / "Outlook.pst" : folder, 6);
        if (pst)
            EXPECT_EQ(PffSubjects(folder / "Outlook.pst"),
                      (std::multiset<std::string>{"Quarterly report", "Grüße aus Köln", "Lunch?",
                                                  "Deploy plan", "Deploy plan", "Re: Lunch?"}));
        // Only the ticked folders were written.
        EXPECT_FALSE(fs::exists(folder / "Trash"));
    }
}

// A Claws Mail folder through the start dialog ("ClawsMail", its folder by Select Identity), the scan
// (the first folder's three mails listed) and a save of two ticked folders as a new PST, which the
// independent readers find mail for mail.
TEST_F(SaveRoadTest, AClawsMailFolderIsConvertedAndSavedAsPst)
{
    client = {11, "ClawsMail", dir.Path() / "Mail", "claws-road"};
    test::MakeClawsMailTree(client.folder);
    fs::create_directories(out);
    ScanThroughTheStartDialog(true);
    EXPECT_EQ(frame->State().m_selection.m_strClientFamily, "ClawsMail");
    Tick({"inbox", "sent"});
    const std::string message = SaveThroughDialogs("Save As PST", 0, "claws-saving-completed");
    // inbox (3) with its subfolder work (1), and sent (1); the client's own "Attachments" is not mail.
    EXPECT_EQ(frame->State().m_outcome.m_saveOutcome.nSaved, 5) << message;
    EXPECT_TRUE(frame->State().m_outcome.m_saveOutcome.Complete())
        << frame->State().m_outcome.m_saveOutcome.strError;
    EXPECT_NE(message.find("Items saved: 5"), std::string::npos) << message;
    const fs::path pst = fs::path(frame->State().m_output.m_strOutputFolder) / "Outlook.pst";
    Check("pst", pst, 5);
    EXPECT_EQ(PffSubjects(pst), (std::multiset<std::string>{"Quarterly report", "Grüße aus Köln", "Lunch?",
                                                            "Deploy plan", "Re: Lunch?"}));
}

// An Eudora folder through the start dialog: the MBX source's scan (mailboxes with the client's
// "From ???@???" separators, a mailbox below ".fol" folders shown without their extension), the initial
// folder "In" loaded, and two ticked folders saved as a new PST that the independent readers read.
TEST_F(SaveRoadTest, AnEudoraFolderIsConvertedAndSavedAsPst)
{
    client = {5, "Eudora", dir.Path() / "Eudora", "eudora-road"};
    const auto eudora = [](const std::string& mbox)
    { return "From ???@??? Mon Mar 04 10:00:00 2024" + mbox.substr(mbox.find('\n')); };
    test::WriteFixtureFile(
        client.folder / "In.mbx",
        eudora(test::FixtureMessage("anna@example.org", "Quarterly report", "Mon, 04 Mar 2024 10:00:00 +0000",
                                    "Numbers are attached below", "report.txt")) +
            eudora(test::FixtureMessage("bob@example.org", "Grüße aus Köln",
                                        "Tue, 05 Mar 2024 11:30:00 +0100", "Viele Grüße und bis bald")) +
            eudora(test::FixtureMessage("carol@example.org", "Lunch?", "Wed, 06 Mar 2024 12:00:00 +0000",
                                        "Pizza at noon")));
    test::WriteFixtureFile(
        client.folder / "Folders" / "Work.fol" / "Deep.MBX",
        eudora(test::FixtureMessage("dave@example.org", "Deploy plan", "Thu, 07 Mar 2024 09:00:00 +0000",
                                    "Rollout starts Friday")));
    test::WriteFixtureFile(client.folder / "Trash.mbx",
                           eudora(test::FixtureMessage("spam@example.org", "Old offer",
                                                       "Fri, 01 Mar 2024 08:00:00 +0000", "Gone")));
    fs::create_directories(out);
    ScanThroughTheStartDialog(true);
    EXPECT_EQ(frame->State().m_selection.m_strClientFamily, "MBX File");
    Tick({"In", "Work"});
    const std::string message = SaveThroughDialogs("Save As PST", 0);
    EXPECT_EQ(frame->State().m_outcome.m_saveOutcome.nSaved, 4) << message;
    EXPECT_TRUE(frame->State().m_outcome.m_saveOutcome.Complete())
        << frame->State().m_outcome.m_saveOutcome.strError;
    const fs::path pst = fs::path(frame->State().m_output.m_strOutputFolder) / "Outlook.pst";
    Check("pst", pst, 4);
    EXPECT_EQ(PffSubjects(pst),
              (std::multiset<std::string>{"Quarterly report", "Grüße aus Köln", "Lunch?", "Deploy plan"}));
}

// A Google Takeout export folder through the start dialog ("GoogleTakeout", its folder by Select
// Identity): the tree shows each mailbox file with its label folders, the contact files and the task
// lists, the first inbox opens with its two mails, and a ticked label folder, contact file and task list
// are saved as a new PST, every item counted.
TEST_F(SaveRoadTest, AGoogleTakeoutFolderShowsItsLabelFoldersAndContacts)
{
    client = {2, "GoogleTakeout", dir.Path() / "Takeout", "takeout-road"};
    test::MakeTakeoutFolder(client.folder);
    fs::create_directories(out);
    // The scan opens on the last inbox, Archive's, with its one mail.
    ScanThroughTheStartDialog(true, "Items:1");
    const std::vector<std::string> shown = OnUi(
        [this]
        {
            // The texts the window's tree control shows, two levels deep.
            std::vector<std::string> texts;
            CLeftTreeCtrl& control = frame->FolderTreeCtrl();
            FolderTreeModel& tree = frame->Tree();
            for (TreeItem top : tree.GetChildren(frame->State().m_scan.m_hScanRootItem))
            {
                texts.push_back(control.GetItemText(control.ItemOf(top)).utf8_string());
                for (TreeItem child : tree.GetChildren(top))
                    texts.push_back("  " + control.GetItemText(control.ItemOf(child)).utf8_string());
            }
            return texts;
        });
    // Each mailbox file has its own inbox and "All mail".
    const std::pair<const char*, long> expected[] = {{"All mail Including Spam and Trash", 1},
                                                     {"  Inbox", 2},
                                                     {"  Sent", 1},
                                                     {"  Work", 1},
                                                     {"  All mail", 2},
                                                     {"Archive", 1},
                                                     {"contacts.csv", 1},
                                                     {"My Contacts.vcf", 1},
                                                     {"My Tasks Task", 1},
                                                     {"Shopping Task", 1}};
    for (const auto& [text, count] : expected)
        EXPECT_EQ(std::count(shown.begin(), shown.end(), text), count)
            << text << " in " << ::testing::PrintToString(shown);
    Tick({"2023", "contacts.csv", "Shopping Task"});
    const std::string message = SaveThroughDialogs("Save As PST", 0, "takeout-saving-completed");
    // One mail, two contacts and one task.
    EXPECT_EQ(frame->State().m_outcome.m_saveOutcome.nSaved, 4) << message;
    EXPECT_TRUE(frame->State().m_outcome.m_saveOutcome.Complete())
        << frame->State().m_outcome.m_saveOutcome.strError;
    // The mail of the ticked label folder alone (the contacts and the task are read back by the end-to-end
    // save test's readers).
    EXPECT_EQ(PffSubjects(fs::path(frame->State().m_output.m_strOutputFolder) / "Outlook.pst"),
              (std::multiset<std::string>{"Work mail"}));
}

// Microsoft 365 through the profile stand-in: the login lists the profiles, the save goes into the
// chosen profile's default store, and the completion dialog offers no folder link.
TEST_F(SaveRoadTest, MicrosoftProfileReceivesTheTickedMail)
{
    ASSERT_TRUE(WriteOutlookProfile({"Office", {dir.Path() / "office.pst"}, {}, true}));
    ScanThroughTheStartDialog();
    Tick({"Sent"});
    const std::string message = SaveThroughDialogs("Export to Microsoft 365", 0);
    EXPECT_EQ(frame->State().m_output.m_strM365Profile, "Office");
    EXPECT_EQ(frame->State().m_outcome.m_saveOutcome.nSaved, 1) << message;
    EXPECT_NE(message.find("Items saved: 1"), std::string::npos) << message;
    Check("pst", dir.Path() / "office.pst", 1);
}

// The destination takes a typed path, Save with no path says so, and Enter presses Save; a complete save
// leaves no folder ticked, and a mailbox that was saved saves again once its folder is ticked anew,
// without being converted again; the second save offers the destination of the first.
TEST_F(SaveRoadTest, ATypedDestinationAndASecondSaveOfTheSameScan)
{
    ScanThroughTheStartDialog();
    fs::create_directories(out);
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE("save " + std::to_string(round));
        Tick({"Sent"});
        Drive([&] { frame->OnSaveConvertedFile(); },
              [&](DialogDriver& d)
              {
                  ASSERT_TRUE(d.WaitFor("Save As")) << "Save refused the scanned mailbox";
                  ASSERT_TRUE(d.ChooseOption("Save As", "Other Formats"));
                  ASSERT_TRUE(d.SelectItem("Save As", "FormatList", 2));
                  ASSERT_TRUE(d.Press("Save As", "Next"));
                  ASSERT_TRUE(d.WaitFor("Choose Destination"));
                  // The second save offers the destination of the first.
                  EXPECT_EQ(d.Value("Choose Destination", "DestinationPath"), round == 1 ? "" : out.string());
                  ASSERT_TRUE(d.SetText("Choose Destination", "DestinationPath", ""));
                  ASSERT_TRUE(d.Press("Choose Destination", "Save"));
                  ASSERT_TRUE(d.WaitFor("Save")) << "Save with no destination said nothing";
                  ASSERT_TRUE(d.Press("Save", "OK"));
                  ASSERT_TRUE(d.WaitFor("Choose Destination"));
                  ASSERT_TRUE(
                      d.SetText("Choose Destination", "DestinationPath", wxString::FromUTF8(out.string())));
                  ASSERT_TRUE(OnUi(
                      []
                      {
                          auto* path = test::FindControl<wxTextCtrl>(test::ModalDialog("Choose Destination"),
                                                                     "DestinationPath");
                          if (path)
                              path->SetFocus();
                          return path != nullptr;
                      }));
                  // Enter in the path box, from the keyboard: the dialog's default button is Save.
                  Display* x = test::OpenTestDisplay();
                  ASSERT_NE(x, nullptr);
                  const Window window = test::WaitForWindowNamed(x, "Choose Destination", 30, ::getpid());
                  EXPECT_NE(window, 0u);
                  if (window)
                      EXPECT_TRUE(test::PressKeyIn(x, window, XK_Return));
                  XCloseDisplay(x);
                  ASSERT_TRUE(d.WaitFor("Saving Completed"));
                  ASSERT_TRUE(d.Press("Saving Completed", "OK"));
                  ASSERT_TRUE(d.WaitGone("Saving Completed"));
              });
        EXPECT_EQ(frame->State().m_outcome.m_saveOutcome.nSaved, 1);
        EXPECT_EQ(fs::path(frame->State().m_output.m_strOutputFolder).parent_path(), out);
        EXPECT_EQ(frame->Tree().GetCheck(frame->State().m_scan.m_hScanRootItem), CheckState::Unchecked)
            << "a folder stayed ticked after a complete save";
    }
}

// A save that lost a mailbox (its file vanished after the scan) warns instead of calling itself
// successful, counts the loss, and its "View List" shows the line that names the file and why.
TEST_F(SaveRoadTest, ASaveThatLostAMailboxSaysSoAndListsIt)
{
    fs::create_directories(out);
    ScanThroughTheStartDialog();
    Tick({"Inbox", "Sent"});
    fs::remove(profile / "Mail" / "Local Folders" / "Sent");
    std::vector<std::vector<std::string>> rows;
    const std::string message = SaveThroughDialogs(
        "Other Formats", 2, "",
        [&](DialogDriver& d)
        {
            ASSERT_TRUE(d.Press("Saving Completed", "View List"));
            ASSERT_TRUE(d.WaitFor("Save Details"));
            rows = OnUi(
                []
                {
                    std::vector<std::vector<std::string>> cells;
                    auto* list = test::FindControl<wxListCtrl>(test::ModalDialog("Save Details"), "SaveList");
                    for (long row = 0; list && row < list->GetItemCount(); ++row)
                    {
                        cells.emplace_back();
                        for (int column = 0; column < list->GetColumnCount(); ++column)
                            cells.back().push_back(list->GetItemText(row, column).utf8_string());
                    }
                    return cells;
                });
            ASSERT_TRUE(d.Press("Save Details", "OK"));
            ASSERT_TRUE(d.WaitGone("Save Details"));
        });
    EXPECT_EQ(message.find("saved successfully"), std::string::npos) << message;
    EXPECT_NE(message.find("Items saved: 5"), std::string::npos) << message;
    EXPECT_NE(message.find("Items not saved (listed in the log report): 1"), std::string::npos) << message;
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 3u);
    EXPECT_EQ(rows[0][0], "Not saved");
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_NE(rows[0][2].find("open failed"), std::string::npos) << rows[0][2];
    EXPECT_NE(rows[0][2].find("Sent"), std::string::npos) << rows[0][2];
    EXPECT_EQ(frame->State().m_outcome.m_strSaveState, "SaveIncomplete");
}

// Nothing ticked: Save says so and opens no dialog. The log report lists the scanned files and saves
// them as text with CR LF line ends and no zero bytes.
TEST_F(SaveRoadTest, NothingTickedAndTheLogReport)
{
    ScanThroughTheStartDialog();
    Tick({});
    Drive([&] { frame->OnSaveConvertedFile(); },
          [](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Save"));
              ASSERT_TRUE(d.Press("Save", "OK"));
              ASSERT_TRUE(d.WaitGone("Save"));
          });
    EXPECT_EQ(test::ModalStack::Instance().Top(), nullptr);

    pick = (dir.Path() / "scan-log").string();
    Drive([&] { frame->OnViewLogReport(); },
          [](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Log Report"));
              ASSERT_TRUE(d.Press("Log Report", "Save Log"));
              ASSERT_TRUE(d.WaitFor("Log Saved"));
              ASSERT_TRUE(d.Press("Log Saved", "OK"));
              ASSERT_TRUE(d.WaitFor("Log Report"));
              ASSERT_TRUE(d.Press("Log Report", "Close"));
          });
    std::ifstream in(dir.Path() / "scan-log.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("File selected:  (MBOX File)  FilePath "), std::string::npos) << text;
    EXPECT_NE(text.find("Inbox\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

} // namespace
} // namespace velquin

int main(int argc, char** argv)
{
    return velquin::test::RunWindowTests(argc, argv);
}
