// The mailbox file check run before a scan: every chosen file must begin as the chosen client's scan
// reads a mailbox file (a From_ line; for the MBX clients also a message's header). It runs on its own thread
// behind the check's wait dialog; the answer is the state's m_nValidMailbox (0: refuse the choice), and files
// that fail are taken out of the list.
#pragma once

#include "state/MailClientTable.h"
#include "state/SourceSelection.h"

#include <filesystem>
#include <optional>
#include <string>

namespace velquin
{

// True when path is a regular file that begins as the prefix asks, by the one test of the scans
// (engine/MailFileProbe.h), whatever its size; always true for MailboxPrefix::None once the file opens.
// A chosen file is taken as it is (a link at its name is followed); a pipe or device is never read. When
// the file cannot be opened or read, unreadable (when given) says why; else it is cleared.
bool FileHasMailboxPrefix(const std::filesystem::path& path, MailboxPrefix prefix,
                          std::string* unreadable = nullptr);

class CDetectFileThread
{
public:
    explicit CDetectFileThread(SourceSelection& state) : m_selection(state) {}

    // Checks the single chosen path or the chosen list, removes the list's failing files, sets the
    // chosen-file count and returns the answer it left in m_nValidMailbox: 1 when the single path
    // passed (a chosen folder passes unread), or when at least one listed file passed; else 0. Each file
    // that could not be read at all is named with the reason in m_arrUnreadableFiles.
    int DetectMailboxFile();

    // The job of the wait dialog: one check, its answer stored.
    void Run() { m_selection.m_nValidMailbox = DetectMailboxFile(); }

private:
    SourceSelection& m_selection;
};

} // namespace velquin
