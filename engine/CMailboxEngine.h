// The mailbox engine: opens a mailbox file, cuts it into messages, lists their rows, reads, extracts and
// previews one message, and tells whether a save keeps a message. The sources read mailbox files through
// it; the save's workers call only its static ExtractMessage and ApplySaveFilter, which touch no state.
// It reaches the window only through IFrameServices and keeps the conversion's shared fields in
// ConversionState.
#pragma once

#include "engine/GmailLabelIndex.h"
#include "platform/ProgressThrottle.h"
#include "records/MailRecords.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"
#include "state/SaveFilter.h"
#include "state/SourceSelection.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

class ConversionState;

class CdoMessage;

class CMailboxEngine : public IMailSource
{
public:
    CMailboxEngine(ConversionState& state, IFrameServices& frame) : m_state(state), m_frame(frame) {}

    // --- splitting, label scan, listing, read loops -------------------------------------------------

    // Adds one folder node for a chosen mailbox file (its messages are cut when the node is loaded).
    // A file that cannot be opened adds nothing. The folder and index arguments are not used.
    void ScanMailboxFile(const std::string& path, const std::string& folder, int index);
    void ScanMailboxFileVariant(const std::string& path, int index, const std::string& folder);
    // One file of a chosen file list, by the scan the client table names for the chosen client
    // (FileListScanCall): nothing for a client whose files are no mailbox files.
    void ScanChosenFile(const std::string& path, int index) override;

    // Google Takeout: builds the label folders of one chosen mbox file and the label index the label
    // listings read. index is the file's number in the chosen list: the index of an earlier scan is
    // dropped at the first file, so every file of one scan keeps its folders' messages.
    void ScanGmailLabels(const std::string& path, const std::string& folder, int index);
    // The label folders of the file under root, named by naming, which also picks the initial folder.
    void BuildGmailLabelFolders(const std::string& path, TreeItem root,
                                LabelFolderNaming naming = LabelFolderNaming::StandardNames);
    // Cuts the file, reads every message's labels into the index (its folders named by naming) and the
    // set. 1 when scanned, 0 when the file cannot be opened or is empty.
    int ScanGmailLabelsInChunks(const std::string& path, std::set<std::string>& labels,
                                LabelFolderNaming naming = LabelFolderNaming::StandardNames);

    // The listings: cut a mailbox file into extents and read each into a grid row. A file that cannot
    // be opened, an empty file or a stop request lists nothing further; none of them reports.
    void ListMboxMessages(const std::string& path, TreeItem item, const std::string& text);
    void ListMacMboxMessages(const std::string& path, TreeItem item, const std::string& text);
    // The two by-reader listings first read the loose ".eml" files the folder walk found beside the
    // mailbox (m_lstFolderEmlFiles), one row each, as the one-message-per-file sources read theirs.
    void ListMacMboxMessagesByReader(const std::string& path, TreeItem item, const std::string& text);
    void ListMboxMessagesByReader(const std::string& path, TreeItem item, const std::string& text);
    // The messages of one Gmail label folder from the label index; with an empty label the whole mbox
    // file at path (the Evolution, Cone, Mutt and Gnu folders).
    void ListLabelFolderMessages(const std::string& path, TreeItem item, const std::string& label,
                                 const std::string& text);

    // Loads the selected folder of a source whose messages are files of their own (m_arrMessageFiles):
    // one row each, in order, until the stop flag is set. Only mail folders are loaded here.
    void LoadFolderItems(TreeItem item) override;

    // The read loops: every extent of the extent array, in order, into one row each.
    void ReadListedMessages(const std::string& path);
    // Thin aliases of ReadExtents under the read loops' older names: neither writes a temporary file,
    // each message is read from the mailbox into memory.
    void ReadExtentsThroughTempEml(const std::string& path);
    void ReadExtentsThroughTempEmlVariant(const std::string& path);

    const std::vector<FileScanDetail>& Extents() const { return m_arrExtents; }

    // --- reading, extraction, preview, save filter ---------------------------------------------------

    // Reads one message file into a new grid row (sent through IFrameServices::AddMailRow with the
    // number) and into the state's "message just read" fields; the extent recorded in the row is
    // m_nCurrentStart/m_nCurrentLength, which the caller sets first. No row when the file cannot be read;
    // the log then names the file and the reason. Every reader reads the bytes as the save imports them
    // (PrepareMessageForImport) and gives the row the date the saved item carries (ShownMailDate): none
    // when the message holds no date, on every road.
    void ReadMessage(const std::filesystem::path& file, int number);
    // The same from message bytes held in memory, prepared already, with their extent in the mailbox, so
    // a listing needs no temporary file.
    void ReadMessage(std::string_view message, int64_t start, int64_t length, int number);
    // Reads a message that is a file of its own (Opera and Mozilla Mail, Claws Mail, loose ".eml"
    // files): the row keeps the file's path, no extent and no Gmail label. A file that cannot be read
    // gives no row (false), and the log names it with the reason.
    bool ReadMessageFile(const std::filesystem::path& file, int number);
    // The same from the bytes of such a file, already read (and unwrapped where the client wraps its
    // messages); they are prepared in their own storage, so a listing copies no message.
    void ReadOwnMessage(std::string message, const std::filesystem::path& file, int number);

    // The bytes of the message at [start, start + length) of a mailbox, prepared as a save imports them
    // (PrepareMessageForImport: line ends and MIME structure repaired), into message: what
    // ExtractMessageToEml would write to "Temp.eml" (its path left in m_strTempEmlPath) for a saver to
    // import, kept in memory instead, since the savers parse it from there; so there is no such file,
    // path or function. A chosen file is opened as it was chosen; a link below a chosen folder is never
    // followed. The bytes replace message's content in its own storage, so a saver that passes the same
    // string for every message allocates and faults in memory once, not once a message. Returns why the
    // message cannot be read (message then emptied), empty when it was read whole. Static: it reads
    // nothing but the selection it is given, so the save's workers call it on several threads at once.
    static std::string ExtractMessage(const SourceSelection& selection, const std::filesystem::path& mailbox,
                                      int64_t start, uint64_t length, std::string& message);

    // Reads the message at m_nPreviewOffset/m_nPreviewSize of the selected folder's mailbox for the
    // preview (PreviewMessageBytes).
    void PreviewMessage() override;
    // The message to preview: its bytes and its raw text into the state's preview fields, the bodies and
    // attachments of the last preview emptied. The preview worker then makes the bodies and attachments
    // from the bytes as the save imports them and tells the window (IFrameServices::PreviewReady). For
    // the sources whose messages are files of their own too. The bytes are kept, not copied.
    void PreviewMessageBytes(std::string message);
    // Loads a message from its bytes as the reading pane does: saves its attachments (recorded in
    // m_arrPreviewAttachments) and returns the body; kind 1 HTML, 2 plain text, 0 nothing to write. The
    // Mac mailbox repair takes from it what the import missed; the HTML and PDF documents are rendered
    // from the imported message instead.
    std::string GetHtmlBodyForExport(std::string_view message, int& kind);

    // True when the user's save filter leaves the message (its bytes as ExtractMessage reads them) out of
    // the save: sent outside the date range, or from an excluded sender. A message that cannot be parsed
    // is kept. The verdict is the result rather than a shared m_bSkipItem, and the function static, since
    // the save's workers filter several messages at once.
    static bool ApplySaveFilter(const SaveFilter& filter, std::string_view message);

    // The folder GetHtmlBodyForExport saves attachments into instead of the shared attachments folder:
    // engines that export on several threads at once each take their own, so that two messages'
    // attachments of one name never meet in one file. Empty: the shared one.
    void SetExportFolder(std::filesystem::path folder) { m_exportFolder = std::move(folder); }

    // Extent of the message being read, recorded in its row; also the length a preview read.
    int64_t m_nCurrentStart = 0;
    int64_t m_nCurrentLength = 0;

private:
    ConversionState& m_state;
    IFrameServices& m_frame;
    std::filesystem::path m_exportFolder;

    // --- splitting, label scan, listing, read loops: fields ------------------------------------------

    enum class CutRule
    {
        Mozilla,  // nothing listed without a separator
        ByReader, // a file without a separator is one message
    };
    // Opens the file, stores its size and the selected item, and fills the extent array. False when
    // nothing is to be read (open failure, empty file, stop).
    bool CutMailbox(const std::string& path, TreeItem item, CutRule rule);
    // Reads each extent of the array from the open mailbox into a row; counts into m_nTotalMails,
    // starting from counted (the rows the listing read before).
    void ReadExtents(const std::string& mailboxPath, int counted = 0);
    // The loose ".eml" files recorded for the mailbox at path, one row each; their count (also stored in
    // m_nTotalMails).
    int ReadLooseEmlFiles(const std::string& path);
    // One message's bytes to one row.
    void ReadListedMessage(std::string_view bytes, int number);

    std::vector<FileScanDetail> m_arrExtents;

    // --- reading, extraction, preview, save filter: fields -------------------------------------------
    // The shared part of the file and in-memory forms of the export body.
    std::string HtmlBodyForExport(CdoMessage& message, int& kind);

    void ReadLoaded(const struct MessageSummary& message, int number, bool ownFile,
                    const std::filesystem::path& file);
    // Tells the window how far the scan or read is, as often as the throttle lets it.
    void UpdateReadProgress();
    ProgressThrottle m_progressThrottle;
    int m_nShownPhase = 0; // the progress phase of the last report
};

} // namespace velquin
