// End to end without a window: a mailbox is scanned by the real sources into the folder tree, saved as
// EML, MSG, RTF, HTML, PDF and PST, and every output is read back by readers that are not ours
// (check_saved_mail.py: Python's email package, msgconvert, unrtf, pdftotext, readpst).
//
// By default it runs on generated fixtures: a Thunderbird profile with nested folders (the one the save
// through the window starts from) with its calendars and task lists (saved with the mail into the PST)
// and its two address books (an abook.sqlite and a Mork book, saved as contacts and distribution lists
// into a PST or as MSG files), and a Google Takeout export folder (mbox files with labels, a vCard and a
// contacts CSV, a Tasks.json, a calendar). VELQUIN_E2E_INPUT (a profile folder, a Takeout export folder or
// one of its mbox files, or a folder of another client), VELQUIN_E2E_CLIENT (thunderbird, takeout, claws,
// sylpheed, applemail, opera, mozilla, macmbox, pocomail, eudora or mulberry), VELQUIN_E2E_KIND (one of eml
// msg rtf html pdf pst) and VELQUIN_E2E_OUT (the output folder, kept) point the same checks at any mailbox.
// Each kind's output folder also gets what the save said, for checks from outside: outcome.txt (the
// counts, then every named item with its result, item count and reason, tab-separated) and log.txt (the
// conversion log). The generated fixtures carry the shared corpus's real messages on every mail road.
#include "CorpusMailFixtures.h"
#include "SaveTestFrame.h"
#include "calendar/ICalendarReader.h"
#include "contacts/AddressBookDatabase.h"
#include "contacts/AddressBookNode.h"
#include "contacts/ContactRows.h"
#include "contacts/ContactTextExport.h"
#include "contacts/MorkAddressBook.h"
#include "contacts/MozillaAddressBook.h"
#include "contacts/OperaAddressBook.h"
#include "engine/CMailboxEngine.h"
#include "engine/GmailLabelIndex.h"
#include "output/OutputNames.h"
#include "output/SaveCompletion.h"
#include "profile/CProfileReader.h"
#include "scan/MailSources.h"
#include "sources/CClawsMail.h"
#include "sources/CMacLiveMail.h"
#include "sources/CMacMBOX.h"
#include "sources/CMbxFile.h"
#include "sources/COperaMail.h"
#include "state/MailClientTable.h"
#include "support/AddressBookFixtures.h"
#include "support/CalendarFixtures.h"
#include "support/Corpus.h"
#include "support/MailFixtures.h"
#include "support/RunTool.h"
#include "support/TakeoutFixture.h"
#include "support/TempDir.h"
#include "takeout/CGoogleTakeOutReader.h"
#include "takeout/GoogleTasksJson.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The interpreter with olefile and pypff: Debian's packages install them for the system python.
std::string Python()
{
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += char(c);
        else if (c < 0x20)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

// Texts split over several encoded words where a word other than the last ends in padding, and a
// character split between two words.
const char* const kSplitSubject =
    "=?UTF-8?B?5p2x5A==?= =?UTF-8?B?uqzjgafkvJrj?= =?UTF-8?B?gYTjgb7jgZfjgofjgYYg4oCUIOS8muiurg==?=";
const char* const kSplitName =
    "=?UTF-8?B?5pel5pw=?= =?UTF-8?B?rOiqnuM=?= =?UTF-8?B?ga7plbfjgYTlkI3liY0ucGRm?=";

// Mail as mailers write it where it was lost or altered: split encoded words in a subject and an
// attachment name, no Date (the separator line has one) and the client's status fields, a zone name in
// lower case.
std::string QuirkMessages(const std::string& labels = "")
{
    const std::string label = labels.empty() ? "" : "X-Gmail-Labels: " + labels + "\n";
    return FixtureMessage("yamada@example.jp", kSplitSubject, "Thu, 07 Mar 2024 08:00:00 +0900",
                          "Encoded words split", kSplitName, labels) +
           "From - Fri Mar  8 09:30:00 2024\n" + label +
           "X-Mozilla-Status: 0001\nX-Mozilla-Status2: 00000000\n"
           "From: Undated <undated@example.org>\nTo: someone@example.org\nSubject: No date here\n"
           "Message-ID: <undated@example.org>\nMIME-Version: 1.0\nContent-Type: text/plain\n\nSent without a "
           "date\n\n" +
           FixtureMessage("zone@example.org",
                          "=?UTF-8?B?0J/RgNC40A==?= =?UTF-8?B?stC10YIg0LjQtyDQnNC+0YHQutCy0Ys=?=",
                          "Mon, 11 Mar 2024 10:00:00 cst", "Zone in small letters", "", labels);
}

void MakeTakeout(const fs::path& mbox)
{
    WriteFile(mbox, FixtureMessage("anna@example.org", "Label one", "Mon, 04 Mar 2024 10:00:00 +0000",
                                   "First labelled mail", "", "Inbox,Important") +
                        FixtureMessage("bob@example.org", "Label two", "Tue, 05 Mar 2024 10:00:00 +0000",
                                       "Second labelled mail", "notes.txt", "Work/2023") +
                        FixtureMessage("me@example.org", "Label three", "Wed, 06 Mar 2024 10:00:00 +0000",
                                       "Third labelled mail", "", "Sent") +
                        // Archived mail: only Gmail's states, no label that makes a folder.
                        FixtureMessage("arch@example.org", "Archived", "Thu, 07 Mar 2024 10:00:00 +0000",
                                       "Archived mail", "", "Important,Opened,Category Updates") +
                        QuirkMessages("Inbox,Unread"));
}

// The Thunderbird profile, and a mailbox that starts with a byte order mark and holds the quirks.
void MakeProfile(const fs::path& profile)
{
    MakeThunderbirdProfile(profile);
    WriteFile(profile / "Mail" / "Local Folders" / "Quirks", "\xEF\xBB\xBF" + QuirkMessages());
}

// An Apple Mail folder of the corpus's whole .emlx files in two mailboxes (the partial ones, whose
// alternative bodies Python's reader sees without attachments, have a test of their own).
bool MakeAppleMailTree(const fs::path& root)
{
    const fs::path corpus = velquin::test::CorpusFolder() / "emlx/partial-emlx-converter";
    if (!fs::exists(corpus))
        return false;
    fs::create_directories(root / "INBOX.mbox" / "Messages");
    fs::copy_file(corpus / "Messages/114862.emlx", root / "INBOX.mbox/Messages/114862.emlx");
    fs::create_directories(root / "Archive.mbox" / "Old.mbox" / "Messages");
    fs::copy_file(corpus / "Messages/11507.emlx", root / "Archive.mbox/Old.mbox/Messages/11507.emlx");
    return true;
}

// An Opera Mail folder (".mbs" files in nested folders) with its hotlist, or a Mozilla Mail one (".txt"
// mailboxes) with its two kinds of address-book export.
void MakeOperaTree(const fs::path& root, bool mozilla)
{
    const auto own = [](const std::string& mbox) { return mbox.substr(mbox.find('\n') + 1); };
    const std::string ext = mozilla ? ".txt" : ".mbs";
    WriteFile(root / "mail" / "store" / ("1" + ext),
              own(FixtureMessage("anna@example.org", "Quarterly report", "Mon, 04 Mar 2024 10:00:00 +0000",
                                 "Numbers are attached below", "report.txt")));
    WriteFile(root / "mail" / "store" / "2" / ("10" + ext),
              own(FixtureMessage("bob@example.org", "Grüße aus Köln", "Tue, 05 Mar 2024 11:30:00 +0100",
                                 "Viele Grüße und bis bald")));
    WriteFile(root / "mail" / "store" / "2" / ("9" + ext),
              own(FixtureMessage("carol@example.org", "Lunch?", "Wed, 06 Mar 2024 12:00:00 +0000", "Pizza")));
    if (mozilla)
    {
        // The LDIF export: a card with a base64 name and a folded line, a card Mozilla wrote without a
        // dn, and a mailing list of both; the text export beside the mail, no header line and a
        // Windows-1252 name, as Mozilla Mail writes it.
        WriteFile(root / "abook.ldif", "version: 1\n\n"
                                       "dn: cn=J\xC3\xBCrgen Kraus,mail=jk@example.org\nobjectclass: top\n"
                                       "objectclass: person\ngivenName: J\xC3\xBCrgen\nsn: Kraus\n"
                                       "cn:: SsO8cmdlbiBLcmF1cw==\nmail: jk@example.org\n"
                                       "mozillaSecondEmail: j\n k@home.example\ntelephoneNumber: 555-0101\n\n"
                                       "cn: Lena Ott\nmail: lena@example.org\n\n"
                                       "dn: cn=Team\nobjectclass: top\nobjectclass: groupOfNames\ncn: Team\n"
                                       "member: cn=J\xC3\xBCrgen Kraus,mail=jk@example.org\n"
                                       "member: mail=lena@example.org\n");
        std::string row = "Max\tMuster\tMax Muster\t\tmax@example.org";
        std::string other = "Zo\xEB\tSalda\xF1\xE1\t\t\tzoe@example.org";
        for (int i = 5; i <= 36; ++i)
            row += '\t', other += '\t';
        WriteFile(root / "mail" / "friends.txt", row + "\r\n" + other + "\r\n");
        return;
    }
    // The address book: a contact with two addresses and keys that hold other keys' names, a folder with
    // "-" in its name, a byte that is no UTF-8 and a nested folder.
    WriteFile(root / "contacts.adr", "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n\n"
                                     "#CONTACT\n\tNAME=Ann Lee\n\tSHORT NAME=annie\n"
                                     "\tMAIL=ann@example.com\x02\x02"
                                     "ab@example.org\n\tPICTUREURL=http://ann.example/me.png\n\n"
                                     "#FOLDER\n\tNAME=Work-Private\n\n"
                                     "#CONTACT\n\tNAME=Bob M\xFCller\n\tMAIL=bob@example.com\n\tFAX=1-2\n\n"
                                     "#FOLDER\n\tNAME=Team\n\n"
                                     "#CONTACT\n\tNAME=Cy\n\tMAIL=cy@example.com\n\n-\n\n-\n");
}

// A Mac MBOX export: a folder with three mailbox files ("From ???@???" separators, ordinary From_ lines
// and both), a nested folder, and a mailbox in the chosen folder itself.
void MakeMacMboxTree(const fs::path& root)
{
    const auto mac = [](const std::string& mbox)
    { return "From ???@??? Mon Mar 04 10:00:00 2024" + mbox.substr(mbox.find('\n')); };
    WriteFile(root / "Entourage" / "Inbox",
              mac(FixtureMessage("anna@example.org", "Quarterly report", "Mon, 04 Mar 2024 10:00:00 +0000",
                                 "Numbers are attached below", "report.txt")) +
                  mac(FixtureMessage("bob@example.org", "Grüße aus Köln", "Tue, 05 Mar 2024 11:30:00 +0100",
                                     "Viele Grüße und bis bald")));
    WriteFile(root / "Entourage" / "Sent", FixtureMessage("me@example.org", "Re: Lunch?",
                                                          "Wed, 06 Mar 2024 12:10:00 +0000", "Count me in"));
    WriteFile(root / "Entourage" / "Work",
              mac(FixtureMessage("dave@example.org", "Deploy plan", "Thu, 07 Mar 2024 09:00:00 +0000",
                                 "Rollout starts Friday")) +
                  FixtureMessage("erin@example.org", "Deploy plan", "Thu, 07 Mar 2024 09:05:00 +0000",
                                 "Second copy differs"));
    WriteFile(
        root / "Entourage" / "Projects" / "Alpha",
        FixtureMessage("carol@example.org", "Lunch?", "Wed, 06 Mar 2024 12:00:00 +0000", "Pizza at noon"));
    WriteFile(root / "Archive.mbox",
              mac(FixtureMessage("old@example.org", "Old offer", "Fri, 01 Mar 2024 08:00:00 +0000", "Gone")));
}

// The mailboxes of an MBX client. PocoMail and Eudora: mailboxes with "From ???@???" separators, ordinary
// ones and both, a backup, one that starts with its header (a single message), an upper-case X.MBX deep
// below folders shown only for it and a folder of ".eml" files; Eudora also a Mork book registered in its
// preference file. Mulberry: a mailbox Lists.mbx beside the folder Lists that holds more mailboxes.
void MakeMbxTree(const fs::path& root, const std::string& client)
{
    const auto eudora = [](const std::string& mbox)
    { return "From ???@??? Mon Mar 04 10:00:00 2024" + mbox.substr(mbox.find('\n')); };
    const auto own = [](const std::string& mbox) { return mbox.substr(mbox.find('\n') + 1); };
    const std::string inbox = client == "mulberry" ? "Inbox.mbx" : "In.mbx";
    WriteFile(root / inbox,
              eudora(FixtureMessage("anna@example.org", "Quarterly report", "Mon, 04 Mar 2024 10:00:00 +0000",
                                    "Numbers are attached below", "report.txt")) +
                  FixtureMessage("bob@example.org", "Grüße aus Köln", "Tue, 05 Mar 2024 11:30:00 +0100",
                                 "Viele Grüße und bis bald"));
    if (client == "mulberry")
    {
        WriteFile(root / "Lists.mbx", FixtureMessage("list@example.org", "List digest",
                                                     "Wed, 06 Mar 2024 08:00:00 +0000", "Digest"));
        WriteFile(root / "Lists" / "Friends.mbx",
                  eudora(FixtureMessage("carol@example.org", "Lunch?", "Wed, 06 Mar 2024 12:00:00 +0000",
                                        "Pizza at noon")));
        WriteFile(root / "Sent Mail.mbx", FixtureMessage("me@example.org", "Re: Lunch?",
                                                         "Wed, 06 Mar 2024 12:10:00 +0000", "Count me in"));
        return;
    }
    WriteFile(root / "In.~mbx", FixtureMessage("anna@example.org", "Quarterly report (old)",
                                               "Sun, 03 Mar 2024 10:00:00 +0000", "Backup copy"));
    WriteFile(root / "Out.mbx", own(FixtureMessage("me@example.org", "Re: Lunch?",
                                                   "Wed, 06 Mar 2024 12:10:00 +0000", "Count me in")));
    WriteFile(root / "Folders" / "Work" / "Deep" / "X.MBX",
              eudora(FixtureMessage("dave@example.org", "Deploy plan", "Thu, 07 Mar 2024 09:00:00 +0000",
                                    "Rollout starts Friday")) +
                  FixtureMessage("erin@example.org", "Deploy plan", "Thu, 07 Mar 2024 09:05:00 +0000",
                                 "Second copy differs"));
    WriteFile(root / "Saved" / "1.eml",
              own(FixtureMessage("carol@example.org", "Lunch?", "Wed, 06 Mar 2024 12:00:00 +0000",
                                 "Pizza at noon")));
    WriteFile(root / "Saved" / "2.EML",
              own(FixtureMessage("spam@example.org", "Old offer", "Fri, 01 Mar 2024 08:00:00 +0000", "Gone",
                                 "offer.txt")));
    if (client == "pocomail")
    {
        // The address-book export: quoted commas, multi-line notes, a Windows-1252 name and a group of two.
        const auto row = [](const std::string& nick, const std::string& display, const std::string& email,
                            const std::string& notes)
        { return nick + "," + display + "," + email + "," + notes + std::string(56, ',') + "0,0,1,"; };
        WriteFile(root / "Address Book.ini",
                  row("ann", "\"Lee, Ann\"", "ann@example.com", "\"line one\r\nline two\"") + "\r\n" +
                      row("j", "J\xFCrgen", "juergen@example.com", "") + "\r\n" + ",Friends,\"" +
                      row("c", "\"\"Doe, Cy\"\"", "cy@example.com", "") +
                      row("d", "Di", "di@example.com", "") + "\",1,0,1,\r\n");
    }
    if (client == "eudora")
    {
        MakeMorkBook(root / "friends.mab");
        WriteFile(root / "prefs.js", "user_pref(\"ldap_2.servers.Friends.filename\", \"friends.mab\");\n");
    }
}

bool IsMbxClient(const std::string& client)
{
    return client == "pocomail" || client == "eudora" || client == "mulberry";
}

// The corpus's messages in the client's own layout beside its generated folders; nothing without a corpus.
// The MBX clients get them as a mailbox file and, but Mulberry, as a folder of ".eml" files with an empty
// one among them.
void AddCorpusMail(const std::string& client, const fs::path& input)
{
    const std::vector<std::string> messages = CorpusMessages();
    if (messages.empty())
        return;
    const std::string mac = "From ???@??? Mon Jan 01 00:00:00 2024";
    if (client == "thunderbird")
        WriteFile(input / "Mail" / "Local Folders" / "Corpus",
                  CorpusMbox(messages, "From - Mon Jan  1 00:00:00 2024"));
    else if (client == "macmbox")
        WriteFile(input / "Entourage" / "Corpus", CorpusMbox(messages, mac));
    else if (IsMbxClient(client))
    {
        WriteFile(input / "Corpus.mbx", CorpusMbox(messages, mac));
        if (client != "mulberry")
        {
            WriteCorpusFiles(input / "Corpus files", messages, ".eml");
            WriteFile(input / "Corpus files" / "0.eml", "");
        }
    }
    else if (client == "claws" || client == "sylpheed")
        WriteCorpusFiles(input / "corpus", messages, "");
    else if (client == "opera" || client == "mozilla")
        WriteCorpusFiles(input / "mail" / "store" / "corpus", messages, client == "opera" ? ".mbs" : ".txt");
}

bool IsClawsFamily(const std::string& client)
{
    return client == "claws" || client == "sylpheed";
}

// What the file system says of an entry that a writer would change: its type and mode, size, and
// modification and change times (not the access time, which reading may move).
std::string EntryState(const struct stat& st)
{
    char state[128];
    std::snprintf(state, sizeof state, "%ju %jd %jd.%09ld %jd.%09ld", uintmax_t(st.st_mode),
                  intmax_t(st.st_size), intmax_t(st.st_mtim.tv_sec), long(st.st_mtim.tv_nsec),
                  intmax_t(st.st_ctim.tv_sec), long(st.st_ctim.tv_nsec));
    return state;
}

// The names in the open folder, `path` below root; a folder that cannot be read fails the test and gives
// none.
std::vector<std::string> FolderNames(int folder, const fs::path& root, const std::string& path)
{
    std::vector<std::string> names;
    // Read from the descriptor itself: a directory stream would allocate 32 KB for every folder, which
    // under the address sanitizer costs more than the rest of the walk.
    alignas(dirent64) char buffer[16384];
    for (;;)
    {
        const ssize_t got = ::getdents64(folder, buffer, sizeof buffer);
        if (got < 0)
            ADD_FAILURE() << root / path << ": cannot list the folder: " << std::strerror(errno);
        if (got <= 0)
            return names;
        for (ssize_t at = 0; at < got;)
        {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
    }
}

// The folder of that name in the open folder `at`, opened without following a link, when it is still
// the folder (device and inode) the caller knows; -1 with errno set when not.
int OpenSameFolder(int at, const char* name, dev_t device, ino_t inode)
{
    const int folder = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st
    {
    };
    if (folder < 0 || ::fstat(folder, &st) != 0)
        return -1;
    if (st.st_dev == device && st.st_ino == inode)
        return folder;
    ::close(folder);
    errno = ESTALE;
    return -1;
}

// Every entry under root (root itself too) by its path below root, with its EntryState. A file or
// folder added anywhere shows as a new entry, and one that cannot be read fails the test.
//
// Each entry is looked up by its name in its own open folder, never by its path from the root again, so
// that the snapshot takes time linear in the number of entries however deep they lie, and paths longer
// than the system allows are no limit. A folder is opened by name without following a link, so the walk
// stays inside the input. The walk keeps one folder open, however deep: it closes a folder when it goes
// down into one below and comes back by "..", checking that it is the folder it came from.
std::map<std::string, std::string> InputState(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    struct stat st
    {
    };
    if (::lstat(root.c_str(), &st) != 0)
        return entries;
    entries["."] = EntryState(st);
    // The input given by a link is walked where it points, like any input the scan is pointed at.
    int current = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0 || ::fstat(current, &st) != 0)
    {
        if (errno != ENOTDIR) // an input that is one file has nothing below it
            ADD_FAILURE() << root << ": cannot open the folder: " << std::strerror(errno);
        return entries;
    }
    struct Folder
    {
        const std::string* path; // its key in entries; none for root
        dev_t device;
        ino_t inode;
        std::vector<std::string> names;
        size_t next = 0;
    };
    // The folders from root down to the one open. Each entry's path is made once, as its key: a deep
    // input's paths are long, and copies of them cost more than the rest of the walk.
    std::vector<Folder> down = {{nullptr, st.st_dev, st.st_ino, FolderNames(current, root, "")}};
    while (current >= 0)
    {
        Folder& folder = down.back();
        if (folder.next == folder.names.size())
        {
            const std::string* done = folder.path;
            down.pop_back();
            const int parent =
                down.empty() ? -1 : OpenSameFolder(current, "..", down.back().device, down.back().inode);
            if (!down.empty() && parent < 0)
                ADD_FAILURE() << root / *done << ": cannot go back up: " << std::strerror(errno);
            ::close(current);
            current = parent;
            continue;
        }
        const std::string& name = folder.names[folder.next++];
        std::string path;
        if (folder.path)
        {
            path.reserve(folder.path->size() + 1 + name.size());
            path.append(*folder.path).append("/");
        }
        path.append(name);
        if (::fstatat(current, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT) // removed since the listing: it is not there
                ADD_FAILURE() << root / path << ": cannot read its state: " << std::strerror(errno);
            continue;
        }
        const std::string& key = entries.insert_or_assign(std::move(path), EntryState(st)).first->first;
        if (!S_ISDIR(st.st_mode))
            continue;
        const int child = OpenSameFolder(current, name.c_str(), st.st_dev, st.st_ino);
        if (child < 0)
        {
            ADD_FAILURE() << root / key << ": cannot open the folder: " << std::strerror(errno);
            continue;
        }
        ::close(current);
        current = child;
        down.push_back({&key, st.st_dev, st.st_ino, FolderNames(child, root, key)});
    }
    return entries;
}

// The snapshot takes each entry once, however deep it lies: a chain of a thousand folders is taken in
// well under a second (resolving every path from the root again took 20 to 40 s, before the scan
// started), with everything at its bottom, a link as itself (it was listed under the path it points to)
// and nothing it points to out of the input, and a change there shows.
TEST(InputStateTest, DeepFoldersAreTakenInLinearTime)
{
    constexpr int kDepth = 1000;
    TempDir dir;
    const fs::path root = dir / "input";
    WriteFile(dir / "outside" / "other", "not the input");
    // The chain is made and removed from the folder at its bottom, held open: a path from the top
    // costs the system a step for each of its thousand folders, seconds for the whole chain.
    ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
    int bottom = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::set<std::string> expected = {"."};
    std::string below;
    for (int i = 0; i < kDepth && bottom >= 0; ++i)
    {
        const int next =
            ::mkdirat(bottom, "d", 0700) == 0 ? ::openat(bottom, "d", O_RDONLY | O_DIRECTORY) : -1;
        ::close(bottom);
        bottom = next;
        below += below.empty() ? "d" : "/d";
        expected.insert(below);
    }
    ASSERT_GE(bottom, 0) << std::strerror(errno);
    const auto writeMbox = [&](const std::string& text)
    {
        const int file = ::openat(bottom, "mbox", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_EQ(::write(file, text.data(), text.size()), ssize_t(text.size()));
        ::close(file);
    };
    writeMbox("From -\n\n");
    ASSERT_EQ(::mkfifoat(bottom, "fifo", 0600), 0);
    ASSERT_EQ(::symlinkat((dir / "outside").c_str(), bottom, "out"), 0);
    for (const char* name : {"mbox", "fifo", "out"})
        expected.insert(below + "/" + name);

    const auto start = std::chrono::steady_clock::now();
    const std::map<std::string, std::string> before = InputState(root);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 1.0) << "a chain of " << kDepth << " folders";
    RecordProperty("snapshot_seconds", std::to_string(took.count()));
    std::set<std::string> taken;
    for (const auto& [path, state] : before)
        taken.insert(path);
    EXPECT_EQ(taken, expected);

    writeMbox("From -\n\nmore\n");
    const std::map<std::string, std::string> after = InputState(root);
    EXPECT_TRUE(after.count(below + "/mbox") && after.at(below + "/mbox") != before.at(below + "/mbox"));

    for (const char* name : {"mbox", "fifo", "out"})
        ::unlinkat(bottom, name, 0);
    for (int i = 0; i < kDepth && bottom >= 0; ++i)
    {
        const int up = ::openat(bottom, "..", O_RDONLY | O_DIRECTORY);
        ::close(bottom);
        bottom = up;
        ::unlinkat(bottom, "d", AT_REMOVEDIR);
    }
    ::close(bottom);
}

class SaveEndToEndTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        frame.state = &state;
        input = Env("VELQUIN_E2E_INPUT");
        client = GetParam();
        // Sylpheed keeps the Claws Mail layout and is read by the same source.
        const std::string asked =
            Env("VELQUIN_E2E_CLIENT") == "sylpheed" ? "claws" : Env("VELQUIN_E2E_CLIENT");
        if (!asked.empty() && asked != client)
            GTEST_SKIP() << "another client was asked for";
        if (!input.empty() && Env("VELQUIN_E2E_CLIENT").empty() && client != std::string("thunderbird"))
            GTEST_SKIP() << "an input of its own is taken as a Thunderbird profile unless a client is named";
        if (input.empty())
        {
            input = client == "takeout"       ? (dir / "Takeout")
                    : client != "thunderbird" ? (dir / "Mail")
                                              : (dir / "profile");
            if (client == "takeout")
            {
                MakeTakeoutFolder(input, false);
                MakeTakeout(input / "Mail" / "All mail Including Spam and Trash.mbox");
                WriteFile(input / "Calendar" / "Family.ics",
                          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:20240305T090000Z\r\n"
                          "DTEND:20240305T093000Z\r\nSUMMARY:Standup\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\n"
                          "DTSTART;VALUE=DATE:20240701\r\nSUMMARY:Trip \xC3\xA9t\xC3\xA9\r\nEND:VEVENT\r\n"
                          "END:VCALENDAR\r\n");
            }
            else if (IsClawsFamily(client))
                MakeClawsMailTree(input);
            else if (client == "opera" || client == "mozilla")
                MakeOperaTree(input, client == "mozilla");
            else if (client == "macmbox")
                MakeMacMboxTree(input);
            else if (IsMbxClient(client))
                MakeMbxTree(input, client);
            else if (client == "applemail" && !MakeAppleMailTree(input))
                GTEST_SKIP() << "no corpus";
            else
            {
                MakeProfile(input);
                AddCalendarFixture(input);
                MakeAddressBooks(input);
            }
            AddCorpusMail(client, input);
        }
        inputBefore = InputState(input);
        Scan();
    }

    void Scan()
    {
        state.m_selection.m_strSelectedPath = input.string();
        frame.AddScanRootItem();
        if (client == "takeout" && fs::is_directory(input))
        {
            state.m_selection.m_nChosenClient = kClientGoogleTakeout;
            SourceOnState<CGoogleTakeOutReader>(state, frame).StartScan(input.string());
        }
        else if (client == "takeout")
        {
            state.m_selection.m_nChosenClient = kClientGoogleTakeout;
            state.m_selection.m_bUseFileList = 1;
            CMailboxEngine(state, frame).ScanGmailLabels(input.string(), input.parent_path().string(), 0);
            state.m_selection.m_bUseFileList =
                0; // the label scan leaves it clear: folders keep their tree paths
        }
        else if (IsClawsFamily(client))
        {
            state.m_selection.m_nChosenClient = kClientClawsMail;
            SourceOnState<CClawsMail>(state, frame).StartScan(input.string());
        }
        else if (client == "opera" || client == "mozilla")
        {
            state.m_selection.m_nChosenClient = client == "mozilla" ? kClientMozillaMail : kClientOperaMail;
            SourceOnState<COperaMail>(state, frame).StartScan(input.string());
        }
        else if (client == "applemail")
        {
            state.m_selection.m_nChosenClient = kClientAppleMail;
            SourceOnState<CMacLiveMail>(state, frame).StartScan(input.string());
        }
        else if (client == "macmbox")
        {
            state.m_selection.m_nChosenClient = kClientEntourage;
            SourceOnState<CMacMBOX>(state, frame).StartScan(input.string());
        }
        else if (IsMbxClient(client))
        {
            state.m_selection.m_nChosenClient = client == "pocomail" ? kClientPocoMail
                                                : client == "eudora" ? kClientEudora
                                                                     : kClientMulberry;
            // The start dialog's choice of Eudora or Mulberry: their books are Mork files.
            state.m_selection.m_bSecondaryClient = client != "pocomail";
            SourceOnState<CMbxFile>(state, frame).StartScan(input.string());
        }
        else
        {
            state.m_selection.m_nChosenClient = kClientThunderbird;
            CProfileReader(state, frame).StartScan(input.string());
        }
    }

    // An address book as the checker expects it: every card a contact with its name and addresses, every
    // list with its members' addresses, as our readers read the book.
    std::string BookEntry(const std::string& folder, const stParentChildRelationShip& node) const
    {
        const std::string& path = node.strPath;
        AddressBookContents book;
        if (client == "takeout")
            book = CGoogleTakeOutReader::ReadContactFile(path);
        else
            switch (ContactsReaderFor(state.m_selection, path))
            {
            case ContactsReader::Mork:
                book = ReadMorkAddressBookFile(path);
                break;
            case ContactsReader::SqliteDatabase:
                book = ReadAddressBookDatabaseFile(path);
                break;
            case ContactsReader::TextFile:
                book = ReadContactTextFile(path, node.strText);
                break;
            case ContactsReader::OperaHotlist:
                book = ReadOperaAddressBookFile(path, node.strText);
                break;
            case ContactsReader::MozillaExport:
                book = ReadMozillaAddressBookFile(path);
                break;
            }
        std::string json = "{\"folder\":" + JsonText(folder) + ",\"contacts\":[";
        for (size_t i = 0; i < book.arrCards.size(); ++i)
        {
            const ContactCard& card = book.arrCards[i];
            json += std::string(i ? "," : "") + "{\"name\":" + JsonText(card.Title()) + ",\"emails\":[";
            bool first = true;
            for (CardField f : {CardField::Email1, CardField::Email2, CardField::Email3})
                if (!card.Get(f).empty())
                    json += std::string(first ? "" : ",") + JsonText(card.Get(f)), first = false;
            json += "]}";
        }
        json += "],\"lists\":[";
        for (size_t i = 0; i < book.arrLists.size(); ++i)
        {
            json += std::string(i ? "," : "") + "{\"name\":" + JsonText(book.arrLists[i].strName) +
                    ",\"members\":[";
            for (size_t m = 0; m < book.arrLists[i].arrMembers.size(); ++m)
                json += std::string(m ? "," : "") +
                        JsonText(MemberAddress(book.arrCards[book.arrLists[i].arrMembers[m]]));
            json += "]}";
        }
        return json + "]}";
    }

    // The saved mail folders with their output paths and the address books, for the checker; with
    // withItems also the calendar and task folders with the subjects of their items.
    std::string Manifest(bool withItems)
    {
        std::ostringstream json;
        json << "[";
        bool first = true;
        for (TreeItem item : frame.tree.Walk(state.m_scan.m_hScanRootItem))
        {
            const auto node = frame.tree.GetNode(item);
            if (item == state.m_scan.m_hScanRootItem || !node)
                continue;
            std::string folder;
            for (TreeItem a = item; a != 0 && a != state.m_scan.m_hScanRootItem; a = frame.tree.GetParent(a))
                folder = SanitizeFileName(frame.tree.GetNode(a)->text) + (folder.empty() ? "" : "/" + folder);
            if (node->data.nKind == kFolderContacts && !node->data.nEmpty)
            {
                json << (first ? "" : ",") << BookEntry(folder, node->data);
                first = false;
                continue;
            }
            if (withItems && (node->data.nKind == kFolderCalendar || node->data.nKind == kFolderTasks))
            {
                // The calendar's items by the view's loader: what the folder must hold.
                const bool tasks = node->data.nKind == kFolderTasks;
                std::vector<std::string> subjects;
                CProfileReader reader(state, frame);
                if (tasks && client == "takeout")
                {
                    for (const GoogleTaskList& list : ReadGoogleTasksJson(node->data.strPath).arrLists)
                        if (list.strTitle == node->data.strText)
                            for (const GoogleTaskRecord& task : list.arrTasks)
                                subjects.push_back(task.strTitle);
                }
                else if (tasks)
                    for (const TasksItem& t : reader.LoadCalendarTasks(node->data))
                        subjects.push_back(t.strSubject);
                else if (client == "takeout")
                    for (const ICalEvent& e : ReadICalendarPath(node->data.strPath).arrEvents)
                    {
                        subjects.push_back(e.Title);
                        for (const CalendarEventRecord& changed : e.Overrides)
                            subjects.push_back(changed.Title);
                    }
                else
                    for (const CalendarItem& e : reader.LoadCalendarEvents(node->data))
                        subjects.push_back(e.strSubject);
                json << (first ? "" : ",") << "{\"folder\":" << JsonText(folder) << ",\"items\":\""
                     << (tasks ? "task" : "appointment") << "\",\"subjects\":[";
                for (size_t i = 0; i < subjects.size(); ++i)
                    json << (i ? "," : "") << JsonText(subjects[i]);
                json << "]}";
                first = false;
                continue;
            }
            if (node->data.nKind != kFolderMail || node->data.nEmpty)
                continue;
            std::string mbox = node->data.strPath, label;
            // An MBX node is a mailbox file, a file that is one message, or a folder of message files.
            std::vector<std::string> mbxFiles;
            if (IsMbxClient(client) && fs::is_directory(mbox))
            {
                if (const FolderEmlFiles* files = state.m_scan.m_lstFolderEmlFiles.FindFolderEmlFiles(mbox))
                    mbxFiles = files->arrFiles;
            }
            else if (IsMbxClient(client) && !StartsWithSeparator(mbox))
                mbxFiles = {mbox};
            if (!mbxFiles.empty())
            {
                json << (first ? "" : ",") << "{\"folder\":" << JsonText(folder) << ",\"files\":[";
                for (size_t n = 0; n < mbxFiles.size(); ++n)
                    json << (n ? "," : "") << JsonText(mbxFiles[n]);
                json << "]}";
                first = false;
                continue;
            }
            if (client != "thunderbird" && client != "takeout" && client != "macmbox" && !IsMbxClient(client))
            {
                json << (first ? "" : ",") << "{\"folder\":" << JsonText(folder) << ",\"files\":[";
                const auto files =
                    client == "applemail" ? CMacLiveMail::ListEmlxFiles(node->data.strPath)
                    : IsClawsFamily(client)
                        ? CClawsMail::ListMessageFiles(node->data.strPath)
                        : COperaMail::FindFiles(node->data.strPath, client == "mozilla").arrMail;
                for (size_t n = 0; n < files.size(); ++n)
                    json << (n ? "," : "") << JsonText(files[n]);
                json << "]}";
                first = false;
                continue;
            }
            if (client == "takeout")
            {
                mbox = CSavetoAll::GetMboxFilePath(node->data.strPath);
                label =
                    node->data.strPath.size() > mbox.size() ? node->data.strPath.substr(mbox.size() + 1) : "";
            }
            if (!fs::is_regular_file(mbox))
                continue;
            // "All mail" holds the mail of the file that no label folder holds.
            const bool rest = client == "takeout" && label == kAllMailFolder;
            json << (first ? "" : ",") << "{\"folder\":" << JsonText(folder) << ",\"mbox\":" << JsonText(mbox)
                 << ",\"label\":" << JsonText(rest ? "" : label) << (rest ? ",\"rest\":true" : "") << "}";
            first = false;
        }
        json << "]";
        return json.str();
    }

    void SaveAndCheck(const std::string& kind)
    {
        SCOPED_TRACE(kind);
        static const std::map<std::string, int> kinds = {{"eml", kOutputEml}, {"msg", kOutputMsg},
                                                         {"rtf", kOutputRtf}, {"html", kOutputHtml},
                                                         {"pdf", kOutputPdf}, {"pst", kOutputPst}};
        const fs::path out =
            Env("VELQUIN_E2E_OUT").empty() ? dir / ("out-" + kind) : fs::path(Env("VELQUIN_E2E_OUT")) / kind;
        fs::create_directories(out);
        // Calendars and task lists go into a PST or MSG files; the other file kinds save mail only.
        const bool withItems = kind == "pst" || kind == "msg";
        const std::string manifest = Manifest(withItems);
        WriteFile(dir / "manifest.json", manifest);

        frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        if (!withItems)
            for (TreeItem item : frame.tree.Walk(state.m_scan.m_hScanRootItem))
                if (const auto node = frame.tree.GetNode(item);
                    node && (node->data.nKind == kFolderCalendar || node->data.nKind == kFolderTasks))
                    frame.tree.SetCheck(item, CheckState::Unchecked);
        state.m_output.m_nOutputType = kinds.at(kind);
        state.m_output.m_bNewPst = kind == "pst";
        state.m_output.m_strOutputFolder = out.string();
        ASSERT_TRUE(RunClientSaveJob(state, frame));
        const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
        // What the save said, for a check from outside: the outcome and the conversion log.
        WriteFile(out / "outcome.txt", OutcomeText(state));
        std::string log;
        for (const std::string& line : frame.log)
            log += line + "\n";
        WriteFile(out / "log.txt", log);
        // Address books become contacts in a PST or MSG files only; for the other kinds each is named as
        // not saved, and nothing else may be missing.
        const bool keepsBooks = kind == "pst" || kind == "msg";
        for (const SaveOutcomeLine& line : outcome.arrLines)
        {
            const bool bookLeft = line.fate == ItemFate::Unsupported &&
                                  line.strText.rfind("address book \"", 0) == 0 && !keepsBooks;
            if (line.fate != ItemFate::Repaired && !bookLeft)
                ADD_FAILURE() << SaveOutcomeLogLine(line);
        }
        ASSERT_FALSE(outcome.bEndedOnError) << outcome.strError;
        EXPECT_GT(outcome.Written(), 0);

        const ToolOutput check = RunTool(
            Python() + " " + ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/check_saved_mail.py") +
            " " + ShellQuote(dir / "manifest.json") + " " + kind + " " +
            ShellQuote(kind == "pst" ? out / "Outlook.pst" : out));
        EXPECT_EQ(check.m_nExit, 0) << check.m_strOut;
        EXPECT_NE(check.m_strOut.find("saved: " + std::to_string(outcome.Written()) + "\n"),
                  std::string::npos)
            << check.m_strOut;
    }

    static bool StartsWithSeparator(const std::string& path)
    {
        char head[5] = {};
        std::ifstream(path, std::ios::binary).read(head, sizeof head);
        return std::string(head, sizeof head) == "From ";
    }

    // The store's importer and writers are what make the files; without them there is nothing to check.
    bool HasWriters()
    {
        const SaveOperations ops = DefaultSaveOperations(state, frame);
        return ops.import && ops.render;
    }

    TempDir dir;
    ConversionState state;
    RecordingFrame frame;
    fs::path input;
    std::string client;
    std::map<std::string, std::string> inputBefore; // InputState before the scan
};

TEST_P(SaveEndToEndTest, SavedMailIsFoundByIndependentReaders)
{
    if (!HasWriters())
        GTEST_SKIP() << "the store's EML importer and message writers are not in the program";
    const std::string only = Env("VELQUIN_E2E_KIND");
    for (const char* kind : {"eml", "msg", "rtf", "html", "pdf", "pst"})
        if (only.empty() || only == kind)
            SaveAndCheck(kind);
}

// Nothing in the input changes by a scan and a save of every kind: no size, time or mode, and no file or
// folder is added (a lock, a journal, a work file beside a mailbox or a book).
TEST_P(SaveEndToEndTest, InputIsLeftAsItWas)
{
    if (!HasWriters())
        GTEST_SKIP() << "the store's EML importer and message writers are not in the program";
    for (const char* kind : {"eml", "msg", "rtf", "html", "pdf", "pst"})
    {
        SCOPED_TRACE(kind);
        static const std::map<std::string, int> kinds = {{"eml", kOutputEml}, {"msg", kOutputMsg},
                                                         {"rtf", kOutputRtf}, {"html", kOutputHtml},
                                                         {"pdf", kOutputPdf}, {"pst", kOutputPst}};
        const fs::path out = dir / ("unchanged-" + std::string(kind));
        fs::create_directories(out);
        frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        state.m_output.m_nOutputType = kinds.at(kind);
        state.m_output.m_bNewPst = kinds.at(kind) == kOutputPst;
        state.m_output.m_strOutputFolder = out.string();
        ASSERT_TRUE(RunClientSaveJob(state, frame));
        EXPECT_GT(state.m_outcome.m_saveOutcome.Written(), 0);
    }
    const std::map<std::string, std::string> after = InputState(input);
    for (const auto& [path, was] : inputBefore)
    {
        const auto now = after.find(path);
        if (now == after.end())
            ADD_FAILURE() << path << " is gone";
        else
            EXPECT_EQ(now->second, was) << path << " changed (mode size modified changed)";
    }
    for (const auto& [path, now] : after)
        EXPECT_TRUE(inputBefore.count(path)) << path << " was added to the input";
}

// The save on the workers writes the same bytes as the save on one thread: the same PST, the same MSG and
// EML files under the same names, on every client's road. The clock is fixed, so that creation times and
// store ids are the same in both runs.
TEST_P(SaveEndToEndTest, WorkersWriteWhatOneThreadWrites)
{
    if (!HasWriters())
        GTEST_SKIP() << "the store's EML importer and message writers are not in the program";
    struct ScopedEpoch
    {
        ScopedEpoch() { ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
        ~ScopedEpoch() { ::unsetenv("SOURCE_DATE_EPOCH"); }
    } epoch;
    static const std::map<std::string, int> kinds = {
        {"eml", kOutputEml}, {"msg", kOutputMsg}, {"pst", kOutputPst}};
    for (const auto& [kind, type] : kinds)
    {
        std::map<std::string, std::string> written[2];
        const unsigned threads[2] = {1, 4};
        for (int run = 0; run < 2; ++run)
        {
            SCOPED_TRACE(kind + " on " + std::to_string(threads[run]) + " threads");
            const fs::path out = dir / ("workers-" + kind + "-" + std::to_string(threads[run]));
            fs::create_directories(out);
            frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
            state.m_output.m_nOutputType = type;
            state.m_output.m_bNewPst = type == kOutputPst;
            state.m_output.m_strOutputFolder = out.string();
            ASSERT_TRUE(RunClientSaveJob(state, frame,
                                         [&](CSavetoAll& saver) { saver.SetWriterThreads(threads[run]); }));
            ASSERT_FALSE(state.m_outcome.m_saveOutcome.bEndedOnError)
                << state.m_outcome.m_saveOutcome.strError;
            EXPECT_GT(state.m_outcome.m_saveOutcome.Written(), 0);
            written[run] = FileBytesBelow(out);
        }
        ASSERT_FALSE(written[0].empty()) << kind;
        EXPECT_EQ(written[0].size(), written[1].size()) << kind;
        for (const auto& [path, bytes] : written[0])
        {
            const auto other = written[1].find(path);
            if (other == written[1].end())
                ADD_FAILURE() << kind << ": " << path << " was written on one thread only";
            else if (other->second != bytes)
                ADD_FAILURE() << kind << ": " << path << " differs (" << bytes.size()
                              << " bytes on one thread, " << other->second.size() << " on four)";
        }
    }
}

// A profile with nested folders, a Takeout mbox whose labels become folders (one mail in two), and a
// Claws Mail folder tree (Sylpheed's is the same layout: VELQUIN_E2E_CLIENT=sylpheed for an input) and
// an Apple Mail folder of .emlx files, Opera and Mozilla Mail folders, a Mac MBOX export and the folders of
// the three MBX clients.
INSTANTIATE_TEST_SUITE_P(Clients, SaveEndToEndTest,
                         ::testing::Values("thunderbird", "takeout", "claws", "applemail", "opera", "mozilla",
                                           "macmbox", "pocomail", "eudora", "mulberry"));

} // namespace
} // namespace velquin::test::save
