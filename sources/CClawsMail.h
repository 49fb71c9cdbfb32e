// The source of the Claws Mail and Sylpheed clients, which keep each message in a file of its own in a
// tree of ordinary (MH) folders: the folder walk into the folder tree, the message-file listing and test,
// the rows of a selected folder and the preview of one message. A save lists a folder's mail through the
// same listing (ListNodeMails, whose message files the save reads one by one). It works on the narrow handles
// (state/ReaderHandles.h) and the mailbox engine it is handed, never on the whole conversion state.
#pragma once

#include "state/IMailSource.h"
#include "state/ReaderHandles.h"

#include <atomic>
#include <string>
#include <vector>

namespace velquin
{

class CMailboxEngine;

class CClawsMail : public IMailSource
{
public:
    // The scan's, the load's and the preview's sections; the engine reads the rows and the preview.
    CClawsMail(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine);
    CClawsMail(const CClawsMail&) = delete;
    CClawsMail& operator=(const CClawsMail&) = delete;

    // --- scan ----------------------------------------------------------------------------------------

    // Walks the chosen folder into the hierarchy, builds the depth table and the folder tree.
    void StartScan(const std::string& path) override;
    // The messages of a mail node as the save reads them: the message files of its folder
    // (ListMessageFileDetails).
    NodeMails ListNodeMails(const stParentChildRelationShip& node, const std::string& name,
                            const std::atomic<bool>* stop) const override;
    // Depth-first walk in name order: every sub-folder but "Attachments" (exact case) is recorded and
    // walked; links to folders are not followed. A path ending in a separator (a file system root)
    // records nothing for its own sub-folders.
    void CollectFolders(const std::string& path);
    // Inserts the collected folders level by level, each under its parent (or the scan root).
    void BuildFolderTree();

    // What a folder's listing found.
    struct MessageFileListing
    {
        // The message files in order (numbers by value, then other names): regular files, no links, no
        // hidden index files, that are mail by the one test (engine/MailFileProbe.h), whatever their
        // size, or hold no bytes (an empty message).
        std::vector<std::string> arrFiles;
        std::vector<MessageFile> arrTaken;          // arrFiles as the test found each (MessageFileOf)
        std::vector<PassedOverInput> arrPassedOver; // each file that is no mail or could not be read
        std::string strError;                       // why the folder could not be listed; empty when it was
    };
    static MessageFileListing ListMessageFileDetails(const std::string& folder,
                                                     const std::atomic<bool>* stop = nullptr);
    // The files of ListMessageFileDetails. Stops early when stop is set.
    static std::vector<std::string> ListMessageFiles(const std::string& folder,
                                                     const std::atomic<bool>* stop = nullptr);
    // Where the message of a file that starts with head begins: after a UTF-8 byte order mark, blank
    // lines and an mbox From_ line, which tools that copy mail put in front; std::string_view::npos when
    // the head is no mail.
    static size_t MessageStart(std::string_view head);

    // --- messages and preview ------------------------------------------------------------------------

    // Lists the selected folder's message files into m_arrMessageFiles and reads each into a row. The
    // folder is the selected one's record (m_pSelectedFolder), which keeps the folder's path.
    void LoadFolderItems(TreeItem folder) override;
    // One message file into one row that keeps the file's path; no row when it cannot be read.
    void ReadMessage(const std::string& file, int index);
    // Reads the previewed row's file for the reading pane (CMailboxEngine::PreviewMessageBytes).
    void PreviewMessage() override;

private:
    ReaderHandles m_reader;
    BrowseSections m_browse;
    CMailboxEngine& m_engine;
};

} // namespace velquin
