// Benchmark driver of save cases the other drivers leave out, run by bench/run-cases: many output files
// of one subject, an address book with one long distribution list, a folder chain a thousand deep, and
// several big mails in one mailbox. Every input is written from a fixed seed (or none), so every run
// writes the same files.
//   cases_bench collide FILE COUNT same|distinct   COUNT small mails, all of one subject or each of its own
//   cases_bench big FILE COUNT BYTES               COUNT mails of one base64 attachment of about BYTES each
//   cases_bench book FILE CARDS MEMBERS            an abook.sqlite of CARDS cards, and one list of the first
//                                                  MEMBERS of them when MEMBERS > 0
//   cases_bench chain applemail|claws ROOT DEPTH   a chain of DEPTH folders below ROOT, one message in the
//                                                  deepest (applemail) or in each (claws)
//   cases_bench save FILE OUTDIR KIND              the mbox saved as a profile's Inbox (KIND pst, msg, eml)
//   cases_bench save-book FILE OUTDIR              the book saved into a new PST
//   cases_bench scan applemail|claws ROOT [OUTDIR KIND]
//                                                  the folder scanned by its client's reader, then (with
//                                                  OUTDIR) every folder found saved as KIND
// The save modes print "messages N failed F seconds S cpu C peak_rss_kib R"; scan prints "folders N
// scan_seconds S" and, with a save, the save's fields after it.
#include "bench/support/BenchSave.h"
#include "bench/support/MboxGenerator.h"
#include "platform/MemoryTuning.h"
#include "scan/MailSources.h"
#include "sources/CClawsMail.h"
#include "sources/CMacLiveMail.h"
#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"
#include "state/MailClientTable.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velquin;
using namespace velquin::bench;
namespace fs = std::filesystem;

namespace
{

constexpr unsigned kSeed = 20261216;

std::string Words(std::mt19937& rng, size_t bytes)
{
    static const char* kWords[] = {"report", "meeting", "budget", "quarter", "Grüße", "café",
                                   "Привет", "会議",    "review", "numbers", "plan",  "team"};
    std::string text, line;
    while (text.size() < bytes)
    {
        line.clear();
        while (line.size() < 64)
            line += std::string(kWords[rng() % std::size(kWords)]) + " ";
        text += line + "\n";
    }
    return text;
}

std::string SmallMail(std::mt19937& rng, size_t n, const std::string& subject)
{
    const std::string id = std::to_string(n);
    return "From sender" + id + "@example.org Tue Jan  7 10:11:12 2020\nFrom: Sender " + id + " <sender" +
           id + "@example.org>\nTo: Bob <bob@example.com>\nSubject: " + subject +
           "\nDate: Tue, 07 Jan 2020 10:11:12 +0100\nMessage-ID: <" + id +
           ".case@example.org>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
           "Content-Transfer-Encoding: 8bit\n\n" +
           Words(rng, 500 + rng() % 1500) + "\n";
}

int Collide(const fs::path& file, size_t count, bool same)
{
    std::mt19937 rng(kSeed);
    std::ofstream out(file, std::ios::binary);
    for (size_t n = 0; n < count; ++n)
        out << SmallMail(rng, n, same ? "Quarterly report" : "Quarterly report " + std::to_string(n));
    out.close();
    return out ? 0 : 1;
}

int Big(const fs::path& file, size_t count, uint64_t bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(kSeed);
    std::ofstream out(file, std::ios::binary);
    std::string block;
    for (size_t n = 0; n < count; ++n)
    {
        const std::string id = std::to_string(n);
        out << "From sender@example.org Tue Jan  7 10:11:12 2020\nFrom: Sender <sender@example.org>\n"
               "To: Bob <bob@example.com>\nSubject: Big mail "
            << id << "\nDate: Tue, 07 Jan 2020 10:11:12 +0100\nMessage-ID: <big" << id
            << "@example.org>\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"mx\"\n\n--mx\n"
               "Content-Type: text/plain; charset=utf-8\n\nThe file is attached.\n--mx\n"
               "Content-Type: application/octet-stream; name=\"big"
            << id
            << ".bin\"\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"big"
            << id << ".bin\"\n\n";
        // Written a block of lines at a time: a mail of hundreds of MB is generated at disk speed.
        for (uint64_t written = 0; written < bytes;)
        {
            block.clear();
            for (int l = 0; l < 4096 && written < bytes; ++l, written += 77)
            {
                for (int i = 0; i < 76; ++i)
                    block += kAlphabet[rng() % 64];
                block += '\n';
            }
            out << block;
        }
        out << "--mx--\n\n";
    }
    out.close();
    return out ? 0 : 1;
}

int Book(const fs::path& file, size_t cards, size_t members)
{
    fs::remove(file);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return 1;
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF;BEGIN;CREATE TABLE cards (uid TEXT PRIMARY KEY, localId INTEGER);"
                 "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                 "CREATE TABLE lists (uid TEXT PRIMARY KEY, localId INTEGER, name TEXT, nickName TEXT, "
                 "description TEXT);CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* card = nullptr;
    sqlite3_stmt* prop = nullptr;
    sqlite3_stmt* member = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO cards VALUES (?, ?)", -1, &card, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO properties VALUES (?, '_vCard', ?)", -1, &prop, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO list_cards VALUES ('list-0', ?)", -1, &member, nullptr);
    for (size_t n = 0; n < cards; ++n)
    {
        const std::string uid = "card-" + std::to_string(n);
        const std::string id = std::to_string(n);
        const std::string vcard = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Member " + id + "\r\nN:" + id +
                                  ";Member;;;\r\nEMAIL;PREF=1:member" + id + "@example.org\r\nEND:VCARD\r\n";
        sqlite3_bind_text(card, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(card, 2, int64_t(n + 1));
        sqlite3_step(card);
        sqlite3_reset(card);
        sqlite3_bind_text(prop, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(prop, 2, vcard.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(prop);
        sqlite3_reset(prop);
        if (n < members)
        {
            sqlite3_bind_text(member, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(member);
            sqlite3_reset(member);
        }
    }
    if (members > 0)
        sqlite3_exec(db, "INSERT INTO lists VALUES ('list-0', 1, 'Everyone', '', '');", nullptr, nullptr,
                     nullptr);
    sqlite3_finalize(card);
    sqlite3_finalize(prop);
    sqlite3_finalize(member);
    const bool ok = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok ? 0 : 1;
}

// A chain of folders "f" DEPTH deep, made a step at a time from the one above, so that no path handed to
// the system grows with the depth. Apple Mail: one .emlx in the deepest folder only, so that a walk that
// asks each folder whether anything below it holds messages goes to the bottom each time. Claws Mail: one
// message file in each folder, so that every folder is saved.
int Chain(const std::string& client, const fs::path& root, size_t depth)
{
    fs::create_directories(root);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    std::mt19937 rng(kSeed);
    const auto put = [&](const char* name, const std::string& text)
    {
        const int file = openat(fd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool ok = file >= 0 && ::write(file, text.data(), text.size()) == ssize_t(text.size());
        if (file >= 0)
            close(file);
        return ok;
    };
    for (size_t level = 1; level <= depth && fd >= 0; ++level)
    {
        mkdirat(fd, "f", 0755);
        const int below = openat(fd, "f", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = below;
        if (fd < 0)
            return 1;
        std::string mail = SmallMail(rng, level, "Level " + std::to_string(level));
        mail.erase(0, mail.find('\n') + 1); // a message file has no From_ line
        if (client == "claws" && !put("1", mail))
            return 1;
        if (client == "applemail" && level == depth &&
            !put("1.emlx", std::to_string(mail.size()) + "\n" + mail +
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                               "\t<key>flags</key>\n\t<integer>8590195713</integer>\n</dict>\n</plist>\n"))
            return 1;
    }
    if (fd >= 0)
        close(fd);
    return fd >= 0 ? 0 : 1;
}

const std::map<std::string, int> kKinds = {{"pst", kOutputPst}, {"msg", kOutputMsg}, {"eml", kOutputEml}};

double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long PeakRssKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void PrintSave(int64_t written, int64_t failed, double seconds)
{
    std::printf("messages %lld failed %lld seconds %.3f cpu %.3f peak_rss_kib %ld\n", (long long)written,
                (long long)failed, seconds, ProcessSeconds(), PeakRssKib());
}

// Saves the tree's ticked root as kind into outDir, as the Save command does.
int SaveTree(ConversionState& state, BenchFrame& frame, const fs::path& outDir, int kind)
{
    frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
    state.m_output.m_nOutputType = kind;
    state.m_output.m_bNewPst = kind == kOutputPst ? 1 : 0;
    state.m_output.m_strOutputFolder = outDir.string();
    fs::create_directories(outDir);
    const auto t0 = std::chrono::steady_clock::now();
    RunClientSaveJob(state, frame);
    const double seconds = Since(t0);
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    PrintSave(outcome.Written(), outcome.nFailed, seconds);
    return outcome.Complete() ? 0 : 1;
}

int SaveBook(const fs::path& file, const fs::path& outDir)
{
    ConversionState state;
    BenchFrame frame(state);
    state.m_selection.m_nChosenClient = kClientThunderbird;
    state.m_selection.m_strSelectedPath = file.parent_path().string();
    frame.AddScanRootItem();
    stParentChildRelationShip book;
    book.strName = "Personal Address Book";
    book.strPath = file.string();
    book.nKind = kFolderContacts;
    frame.tree.InsertItem(state.m_scan.m_hScanRootItem, book.strName, 0, book);
    return SaveTree(state, frame, outDir, kOutputPst);
}

int Scan(const std::string& client, const fs::path& root, const fs::path& outDir, const std::string& kind)
{
    ConversionState state;
    BenchFrame frame(state);
    state.m_selection.m_strSelectedPath = root.string();
    frame.AddScanRootItem();
    const auto t0 = std::chrono::steady_clock::now();
    if (client == "claws")
    {
        state.m_selection.m_nChosenClient = kClientClawsMail;
        SourceOnState<CClawsMail>(state, frame).StartScan(root.string());
    }
    else
    {
        state.m_selection.m_nChosenClient = kClientAppleMail;
        SourceOnState<CMacLiveMail>(state, frame).StartScan(root.string());
    }
    const double seconds = Since(t0);
    std::printf("folders %zu scan_seconds %.3f ", frame.tree.Walk().size() - 1, seconds);
    if (outDir.empty())
    {
        std::printf("\n");
        return 0;
    }
    return SaveTree(state, frame, outDir, kKinds.at(kind));
}

} // namespace

int main(int argc, char** argv)
{
    TuneAllocatorForMailWork(); // as the program does
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    if (mode == "collide" && args.size() == 3)
        return Collide(args[0], std::stoul(args[1]), args[2] == "same");
    if (mode == "big" && args.size() == 3)
        return Big(args[0], std::stoul(args[1]), std::stoull(args[2]));
    if (mode == "book" && args.size() == 3)
        return Book(args[0], std::stoul(args[1]), std::stoul(args[2]));
    if (mode == "chain" && args.size() == 3)
        return Chain(args[0], args[1], std::stoul(args[2]));
    if (mode == "save" && args.size() == 3 && kKinds.count(args[2]))
    {
        const BenchSaveResult r = SaveMailboxAsInbox(args[0], args[1], kKinds.at(args[2]));
        PrintSave(r.nWritten, r.nFailed, r.seconds);
        return r.bComplete ? 0 : 1;
    }
    if (mode == "save-book" && args.size() == 2)
        return SaveBook(args[0], args[1]);
    if (mode == "scan" && (args.size() == 2 || (args.size() == 4 && kKinds.count(args[3]))))
        return Scan(args[0], args[1], args.size() == 4 ? fs::path(args[2]) : fs::path(),
                    args.size() == 4 ? args[3] : "");
    std::fprintf(stderr, "usage: see the head of bench/cases_bench.cpp\n");
    return 2;
}
