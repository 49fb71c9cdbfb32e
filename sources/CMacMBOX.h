// The source of Mac MBOX folders (Entourage and the mbox exports of Mac mailers, and Apple Mail in its
// mbox layout): a tree of folders whose mailbox files begin with "From ". The folder walk into the
// folder tree, the engine's scan of chosen mailbox files, the mailbox-file test, the rows of a selected
// mailbox and the preview of one of them; the saving engine saves each node's mailbox file. It works on the
// narrow handles (state/ReaderHandles.h) and the mailbox engine it is handed, never on the whole conversion
// state.
#pragma once

#include "state/IMailSource.h"
#include "state/ReaderHandles.h"

#include <string>
#include <vector>

namespace velquin
{

class CMailboxEngine;

class CMacMBOX : public IMailSource
{
public:
    // The scan's and the load's sections; the engine lists a selected mailbox's messages.
    CMacMBOX(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine);
    CMacMBOX(const CMacMBOX&) = delete;
    CMacMBOX& operator=(const CMacMBOX&) = delete;

    // Walks the chosen folder and builds the tree: one node per folder, standing for the folder's first
    // mailbox file, one node below it per further mailbox file, and one node under the scan root per
    // mailbox file of the chosen folder itself. "Attachments" folders are left out, except in Apple
    // Mail's mbox layout (m_bAppleMailAsMbox).
    void StartScan(const std::string& path) override;
    // A chosen mailbox file of a file list, scanned by the engine as the client table says.
    void ScanChosenFile(const std::string& path, int index) override;

    // 1 when the file begins with a From_ line, whatever its size; else 0.
    static int IsMboxFile(const std::string& path);

    // Lists the messages of the selected node's mailbox file (Apple Mail's files by the reader's
    // listing, which takes a file without a separator as one message).
    void LoadFolderItems(TreeItem item) override;
    // The previewed row's message, read from its mailbox by the engine.
    void PreviewMessage() override;

    // Mac mailbox mail can be imported without the body or attachments the engine finds in it.
    bool RepairsImportedMail() const override { return true; }
    void RepairImportedMail(MapiMessage& item, const std::string& message) const override;

private:
    // The mailbox files of a folder in name order (regular files, no links, no hidden files): those that
    // begin with a From_ line (engine/MailFileProbe.h), whatever their size, each kept with its state for
    // the save. A file that holds one message without a From_ line is one too in Apple Mail's mbox layout
    // (as its reader takes it); elsewhere it is passed over by name (NotePassedOver), as is a file that
    // could not be read: it may be mail.
    std::vector<std::string> ListMboxFiles(const std::string& folder);

    ReaderHandles m_reader;
    BrowseSections m_browse;
    CMailboxEngine& m_engine;
};

} // namespace velquin
