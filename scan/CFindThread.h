// The mailbox file search: walks a folder tree for the mailbox files of the chosen client and appends
// each one, with its size text, to the selection's found files, on a thread of its own while the start
// dialog stays open.
//
// Rules of the walk: a folder's own files come first, then each subfolder's whole tree; entries are
// taken in name order (the file system's order is arbitrary here); hidden entries (a leading '.') are
// skipped; links are never followed, to a folder (a link loop cannot trap the walk) or to a file (it may
// lie outside the chosen folder), and each named like a mailbox is logged as passed over; only regular files
// are examined, so a FIFO named like a mailbox is never opened; paths are compared exactly, since Inbox
// and INBOX are two files on this system.
#pragma once

#include "state/IFrameServices.h"
#include "state/SourceSelection.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace velquin
{

// Shared by the whole recursion of one search.
struct FindSearchContext
{
    const std::atomic<bool>* m_pStop = nullptr;    // polled before every entry; null: never stopped
    int m_nFoundFiles = 0;                         // files this search added
    bool m_bAlreadyListed = false;                 // a file found was in the list already
    std::vector<std::string> m_arrLinksPassedOver; // links named like a mailbox, never followed; logged
};

// Searches folder and every subfolder below it by the selection's client flags: "*.mbx" files for the MBX
// family, "*.mbox" for Mac MBOX and Google Takeout, files without an extension that pass IsMboxFile for
// the Thunderbird family; nothing for other clients. Unreadable folders add nothing.
void SearchMailboxFiles(SourceSelection& state, FindSearchContext& context,
                        const std::filesystem::path& folder);

class CFindThread
{
public:
    CFindThread(SourceSelection& selection, IFrameServices& frame);
    // Stops and joins a search that still runs: the thread is never left behind.
    ~CFindThread();
    CFindThread(const CFindThread&) = delete;
    CFindThread& operator=(const CFindThread&) = delete;

    std::string m_strFolder; // the folder whose tree is searched

    // Runs Run on the search thread; a second call before Join does nothing.
    void Start();
    // Asks the running search to end; it still reports what it found so far.
    void RequestStop() { m_bStopFind = true; }
    void Join();

    // One search of m_strFolder, then FindFilesDone with the count and the already-listed flag.
    void Run();

private:
    SourceSelection& m_selection;
    IFrameServices& m_frame;
    std::atomic<bool> m_bStopFind{false};
    std::thread m_thread;
};

} // namespace velquin
