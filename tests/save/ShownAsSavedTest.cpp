// What the window shows of a mail is what the save writes, on every client's road: each mail scanned,
// its folder loaded and its row previewed as the window does it, then the folder saved as a PST and as
// EML files and read back by readers that are not ours (libpff's Python binding, Python's email). A row
// shows the date the saved item carries (none when it carries none), and the reading pane lists the
// saved item's attachments, an attached message by its subject.
#include "SaveTestFrame.h"
#include "platform/TempFolders.h"
#include "scan/CPreviewThread.h"
#include "scan/CProgressThread.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/MailFixtures.h"
#include "support/RecordingFrameServices.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// The mails of every road: with a Date, with a Received time stamp alone, with neither, with three
// attached messages (two without a file name), and one whose only part is of a type without a subtype
// (the save keeps it as the body: no attachment).
const char* const kMails[] = {
    "From: a@example.org\nTo: b@example.org\nSubject: Dated\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n"
    "Received: from mx by mail; Mon, 1 Jan 2024 10:05:00 +0000\n\nDated body.\n",
    "From: a@example.org\nTo: b@example.org\nSubject: Received only\n"
    "Received: from mx by mail; Tue, 2 Jan 2024 11:00:00 +0000\n\nReceived body.\n",
    "From: a@example.org\nTo: b@example.org\nSubject: No date\n\nUndated body, long enough for a message "
    "file.\n",
    "From: a@example.org\nTo: b@example.org\nSubject: Three forwarded\nDate: Wed, 3 Jan 2024 12:00:00 +0000\n"
    "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"m\"\n\n--m\nContent-Type: text/plain\n\n"
    "Three mails.\n--m\nContent-Type: message/rfc822\n\nSubject: First\n\none\n"
    "--m\nContent-Type: message/rfc822\n\nSubject: Second\n\ntwo\n"
    "--m\nContent-Type: message/rfc822\nContent-Disposition: attachment; filename=\"third.eml\"\n\n"
    "Subject: Third\n\nthree\n--m--\n",
    "From: someone@example.org\nTo: b@example.org\nSubject: Invalid type\n"
    "Date: Tue, 29 Dec 2015 09:06:17 -0400\nMIME-Version: 1.0\n"
    "Content-Type: application-x-gzip; name=\"document.xml.gz\"\n\nblah blah blah\n",
};

// What the saved items carry, per subject: the sent time (PR_CLIENT_SUBMIT_TIME) or, when it has none,
// the received time (PR_MESSAGE_DELIVERY_TIME), as seconds since 1970 or "-", and each attachment's name
// (an attached message by its display name, the subject Outlook lists it by, with ".eml").
const char* const kPstFacts = R"(
import calendar, sys, pypff
f = pypff.file()
f.open(sys.argv[1])
def seconds(props, tag):
    value = props.get(tag)
    if not value:
        return None
    ticks = int.from_bytes(value[:8], "little")
    return ticks // 10000000 - 11644473600 if ticks else None
def walk(folder):
    for m in folder.sub_messages:
        props = {e.entry_type: e.data for rs in m.record_sets for e in rs.entries}
        when = seconds(props, 0x0039)
        if when is None:
            when = seconds(props, 0x0E06)
        names = []
        for a in m.attachments:
            ap = {e.entry_type: e.data for rs in a.record_sets for e in rs.entries}
            method = int.from_bytes(ap.get(0x3705) or b"\0\0\0\0", "little")
            if method == 5:
                names.append((ap.get(0x3001) or b"").decode("utf-16-le").rstrip("\0") + ".eml")
            else:
                names.append((ap.get(0x3707) or ap.get(0x3704) or b"").decode("utf-16-le").rstrip("\0"))
        print("%s\t%s\t%s" % (m.subject, "-" if when is None else when, "/".join(names)))
    for sub in folder.sub_folders:
        walk(sub)
walk(f.get_root_folder())
)";

// The same of every .eml file below a folder: its Date as seconds since 1970, or "-".
const char* const kEmlFacts = R"(
import email, email.policy, email.utils, os, sys
for root, _, files in os.walk(sys.argv[1]):
    for name in files:
        if not name.endswith(".eml"):
            continue
        with open(os.path.join(root, name), "rb") as f:
            m = email.message_from_binary_file(f, policy=email.policy.compat32)
        date = m["Date"]
        parsed = email.utils.parsedate_tz(date) if date else None
        print("%s\t%s" % (m["Subject"], "-" if parsed is None else email.utils.mktime_tz(parsed)))
)";

std::map<std::string, std::string> Facts(const char* script, const fs::path& target)
{
    const ToolOutput out = RunTool("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(target));
    EXPECT_EQ(out.m_nExit, 0) << out.m_strOut;
    std::map<std::string, std::string> facts;
    std::istringstream lines(out.m_strOut);
    for (std::string line; std::getline(lines, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            facts[line.substr(0, tab)] = line.substr(tab + 1);
    return facts;
}

// A row's date as the facts write it.
std::string DateFact(const MailItemDetail& row)
{
    return row.dtDate.IsValid() ? std::to_string(row.dtDate.ToTimeT()) : "-";
}

struct Road
{
    const char* name;
    int client;       // position in the start dialog's list
    const char* node; // the tree node that lists the mails
    // The files of the mails below the test's folder.
    std::function<void(const fs::path&)> write;
};

std::string Mbox(const std::string& separator)
{
    std::string box;
    for (const char* mail : kMails)
        box += separator + mail + "\n";
    return box;
}

void EachFile(const fs::path& folder, const std::string& suffix)
{
    int n = 1;
    for (const char* mail : kMails)
        WriteFixtureFile(folder / (std::to_string(n++) + suffix), mail);
}

} // namespace

TEST(ShownAsSaved, RowsAndPaneShowWhatTheSaveWrites)
{
    const std::string dated = "From sender@example.org Wed Jan 26 09:06:48 2022\n";
    const Road roads[] = {
        // A bare separator line, as old Netscape and Thunderbird mailboxes have: no date anywhere.
        {"thunderbird", 1, "Inbox",
         [](const fs::path& dir) { WriteFixtureFile(dir / "Mail/Local Folders/Inbox", Mbox("From - \n")); }},
        {"thunderbird, dated separators", 1, "Inbox",
         [&](const fs::path& dir) { WriteFixtureFile(dir / "Mail/Local Folders/Inbox", Mbox(dated)); }},
        {"mbx", 4, "In", [&](const fs::path& dir) { WriteFixtureFile(dir / "In.mbx", Mbox(dated)); }},
        {"mac mbox", 6, "Entourage",
         [](const fs::path& dir)
         { WriteFixtureFile(dir / "Entourage/Inbox", Mbox("From ???@??? Wed Jan 26 09:06:48 2022\n")); }},
        {"apple mail mbox", 7, "Inbox",
         [&](const fs::path& dir) { WriteFixtureFile(dir / "Inbox.mbox/mbox", Mbox(dated)); }},
        {"apple mail emlx", 7, "Inbox",
         [](const fs::path& dir)
         {
             int n = 1;
             for (const std::string mail : kMails)
                 WriteFixtureFile(dir / "Inbox.mbox/Messages" / (std::to_string(n++) + ".emlx"),
                                  std::to_string(mail.size()) + "\n" + mail +
                                      "<?xml version=\"1.0\"?><plist/>");
         }},
        {"claws mail", 11, "inbox", [](const fs::path& dir) { EachFile(dir / "inbox", ""); }},
        {"opera mail", 12, "OperaMail", [](const fs::path& dir) { EachFile(dir / "mail/store", ".mbs"); }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        TempDir dir;
        TempFolders::Instance().SetBase(dir / "tmp");
        road.write(dir / "in");
        ConversionState state;
        ApplyClientPosition(state, road.client);
        state.m_selection.m_strSelectedPath = (dir / "in").string();
        RecordingFrameServices frame(state);
        CProgressThread scan(state, frame);
        scan.m_nMode = kModeScan;
        scan.Run();
        for (TreeItem item : frame.Tree().Walk(state.m_scan.m_hScanRootItem))
            if (const auto node = frame.Tree().GetNode(item); node && node->text == road.node)
            {
                state.m_scan.m_pSelectedFolder = node->data;
                state.m_scan.m_hSelectedFolderItem = item;
            }
        ASSERT_TRUE(state.m_scan.m_pSelectedFolder) << "no node " << road.node;
        CProgressThread load(state, frame);
        load.m_nMode = kModeLoadFolder;
        load.Run();
        ASSERT_EQ(frame.MailRows().size(), std::size(kMails));

        // Each row as the window shows it once it was previewed: its date and the pane's list.
        std::map<std::string, std::string> shown;
        for (const auto& row : frame.MailRows())
        {
            state.m_preview.m_pPreviewItem = row.get();
            state.m_preview.m_nPreviewOffset = row->nStartOffset;
            state.m_preview.m_nPreviewSize = row->nLength;
            CPreviewThread(state, frame).Run();
            std::string names = row->strAttachmentNames;
            if (!names.empty())
                names.pop_back(); // the "/" after the last name
            shown[row->strSubject] = DateFact(*row) + "\t" + names;
        }

        frame.Tree().SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        state.m_output.m_nOutputType = kOutputPst;
        state.m_output.m_bNewPst = true;
        state.m_output.m_strOutputFolder = (dir / "pst").string();
        fs::create_directories(dir / "pst");
        ASSERT_TRUE(RunClientSaveJob(state, frame));
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nFailed, 0);
        EXPECT_EQ(Facts(kPstFacts, dir / "pst" / "Outlook.pst"), shown);

        // An .eml file carries the message's own fields: its Date is the row's date wherever the mail
        // has a sent date of its own or from its separator line.
        frame.Tree().SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        state.m_output.m_nOutputType = kOutputEml;
        state.m_output.m_strOutputFolder = (dir / "eml").string();
        fs::create_directories(dir / "eml");
        ASSERT_TRUE(RunClientSaveJob(state, frame));
        std::map<std::string, std::string> sentShown;
        for (const auto& row : frame.MailRows())
            sentShown[row->strSubject] =
                row->strSubject == "Received only" && row->dtDate.ToTimeT() == 1704193200 ? "-"
                                                                                          : DateFact(*row);
        EXPECT_EQ(Facts(kEmlFacts, dir / "eml"), sentShown);
        TempFolders::Instance().SetBase({});
    }
}

} // namespace velquin::test::save
