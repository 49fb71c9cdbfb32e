// The source of Apple Mail folders in the .emlx layout (one message per ".emlx" or ".partial.emlx"
// file, in "<mailbox>.mbox/.../Messages" folders): the layout test, the folder walk into the folder
// tree, the rows of a folder and the preview of one message file; the preview of a message file
// (PreviewMessageFile) also serves the other source whose rows carry a file of their own (Opera and Mozilla
// Mail). A chosen folder without
// any .emlx file is the mbox layout: the scan sets m_bAppleMailAsMbox and walks it as Mac MBOX folders
// are walked (CMacMBOX), which also lists them for this class; the engine previews them. It works on the
// narrow handles (state/ReaderHandles.h) and the mailbox engine it is handed, never on the whole conversion
// state.
#pragma once

#include "state/IMailSource.h"
#include "state/ReaderHandles.h"

#include <atomic>
#include <string>
#include <vector>

namespace velquin
{

class CMailboxEngine;

class CMacLiveMail : public IMailSource
{
public:
    // The scan's, the load's and the preview's sections; the engine reads the rows and the preview.
    CMacLiveMail(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine);
    CMacLiveMail(const CMacLiveMail&) = delete;
    CMacLiveMail& operator=(const CMacLiveMail&) = delete;

    // --- scan ----------------------------------------------------------------------------------------

    // Decides the layout, walks the folder and builds the tree (the mbox layout through CMacMBOX).
    void StartScan(const std::string& path) override;
    // True when an .emlx file lies in the folder or below it (links to folders are not followed), and
    // when a folder on the way cannot be listed: what it holds is not known, so it is kept, for the scan
    // to name and a save to count as lost. False when the stop is set before one is found.
    static bool HasEmlxFiles(const std::string& folder, const std::atomic<bool>* stop = nullptr);
    // Records every sub-folder with .emlx files in or below it, in name order, as a mail folder, except
    // the folders inside a mailbox ("<name>.mbox") that are no mailbox themselves: they hold that
    // mailbox's messages. "Attachments" (exact case) is not recorded, nor walked but for messages. A
    // folder that cannot be listed gets a log line. Ends early at a stop.
    void CollectEmlxFolders(const std::string& folder);
    // Inserts the recorded folders; a mailbox is shown by its name without ".mbox".
    void BuildEmlxFolderTree();

    // The .emlx files of a folder in message-name order: those in it and, for a mailbox ("<name>.mbox"),
    // those in the folders below it that are no mailbox themselves ("Messages", "<id>/Data/.../Messages"),
    // so that "Inbox.mbox" is the one folder of all the inbox's messages. A folder that cannot be listed
    // sets error, when given, to the reason (the first such folder's).
    static std::vector<std::string> ListEmlxFiles(const std::string& folder,
                                                  const std::atomic<bool>* stop = nullptr,
                                                  std::string* error = nullptr);

    // The messages of a mail node as the save reads them: its .emlx files (ListEmlxFiles), or, in the
    // mbox layout, its mailbox's data file (AppleMboxDataFile), which starts without a separator line.
    NodeMails ListNodeMails(const stParentChildRelationShip& node, const std::string& name,
                            const std::atomic<bool>* stop) const override;
    // The mbox data file of an Apple Mail mailbox folder ("<name>.mbox"): its first file without a "." in
    // name order that the scan's own test takes as mail (ProbeMailFile: a mailbox, or one message without
    // a From_ line), links not taken; empty when it holds none. Any other path is its own.
    static std::string AppleMboxDataFile(const std::string& path);
    // Its ".emlx" files wrap their messages (ListNodeMails lists them so): between a byte count and a
    // property list, the attachments of a partial file beside it.
    std::string ReadWrappedMessage(const std::string& file, std::string& message,
                                   std::vector<ItemRepair>& repairs) const override;

    // --- messages and preview ------------------------------------------------------------------------

    // Reads the .emlx files of the selected folder's record (m_pSelectedFolder) into rows; in the mbox
    // layout, the messages of its mailbox file, as the Mac mbox source lists them.
    void LoadFolderItems(TreeItem folder) override;
    // One .emlx file, unwrapped, into one row that keeps the file's path; no row when it is unreadable
    // or no .emlx file.
    void ReadMessage(const std::string& file, int index);
    // Previews the row's message file: an .emlx file unwrapped (a partial one with its attachments put
    // back), any other file as the message it is; in the mbox layout, the row's part of its mailbox.
    void PreviewMessage() override;

private:
    // True when an .emlx file lies in the folder itself, or when it cannot be listed.
    static bool HasOwnEmlxFiles(const std::string& folder);
    // Records the sub-folders of folder (CollectEmlxFolders), marking those without messages below
    // them; true when an .emlx file lies in folder or below it (or a folder there cannot be listed).
    bool CollectEmlxFolders(const std::string& folder, bool insideMailbox);
    // A node under the scan root for the chosen folder when it holds messages of its own.
    void AddChosenMailbox(const std::string& folder);

    ReaderHandles m_reader;
    BrowseSections m_browse;
    CMailboxEngine& m_engine;
};

// Reads the previewed row's own message file (preview.m_pPreviewItem) for the reading pane through
// engine: an .emlx file unwrapped (a partial one with its attachments put back), any other file as the
// message it is; a file that cannot be read shows an empty message rather than the one before.
void PreviewMessageFile(const PreviewRecords& preview, CMailboxEngine& engine);

} // namespace velquin
