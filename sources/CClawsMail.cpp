// Claws Mail and Sylpheed: folder walk, tree, message-file listing, rows and preview.
#include "sources/CClawsMail.h"

#include "engine/CMailboxEngine.h"
#include "engine/PathParts.h"
#include "engine/WholeFile.h"
#include "mapi/CRdoError.h"
#include "mime/EmlImporter.h"
#include "sources/MessageFolderTree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// A file this short is never a message file.
constexpr uint64_t kMinMessageBytes = 80;

// The bytes read to test a file: room for a byte order mark, a few blank lines, a From_ line and the
// first header name.
constexpr size_t kHeadBytes = 1024;

// Starts the clients write themselves: their own headers, the queue marker ("AF:" then "NF:") and the
// usual first fields of delivered and composed mail.
constexpr std::string_view kKnownStarts[] = {
    "X-Cla", "Deliv", "AF:\nN", "Retur", "From:", "Date:", "To: \"", "X-Acc", "MIME-"};

// A header field's name: printable ASCII but the colon, at least one character, then the colon.
bool StartsWithHeaderField(std::string_view head)
{
    size_t n = 0;
    while (n < head.size() && head[n] != ':')
    {
        const unsigned char c = static_cast<unsigned char>(head[n]);
        if (c < 33 || c > 126)
            return false;
        ++n;
    }
    return n > 0 && n < head.size();
}

std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == kSeparator)
        path.pop_back();
    return path;
}

// Where the message of a file of that size that starts with head begins; npos when it is no message.
size_t MessageStartOfFile(std::string_view head, uint64_t size)
{
    const size_t start = CClawsMail::MessageStart(head);
    if (size <= kMinMessageBytes || start == std::string_view::npos ||
        !CClawsMail::LooksLikeMessageStart(head.substr(start), size))
        return std::string_view::npos;
    return start;
}

} // namespace

CClawsMail::CClawsMail(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine)
    : m_reader(std::move(reader)), m_browse(browse), m_engine(engine)
{
}

// --- scan ------------------------------------------------------------------------------------------

void CClawsMail::StartScan(const std::string& path)
{
    try
    {
        m_browse.job.m_nProgressPhase = 1;
        m_reader.frame.UpdateProgress();
        CollectFolders(WithoutTrailingSeparators(path));
        BuildFolderDepthTable(m_browse.scan, m_browse.selection.m_strSelectedPath, m_reader.stop);
        BuildFolderTree();
    }
    catch (const std::exception&)
    {
        // What was added to the tree stays; a walk that failed half-way shows the folders it found.
    }
}

void CClawsMail::CollectFolders(const std::string& path)
{
    CollectSubFolders(m_reader, m_browse, path);
}

void CClawsMail::BuildFolderTree()
{
    BuildMessageFolderTree(m_reader, m_browse,
                           [this](const std::string& folder)
                           {
                               // What the listing passes over is named once, by the scan.
                               MessageFileListing listing = ListMessageFileDetails(folder, &m_reader.stop);
                               for (const std::string& skipped : listing.arrSkipped)
                                   m_reader.frame.AddLogWarning("Message file " + skipped);
                               return std::move(listing.arrFiles);
                           });
}

CClawsMail::MessageFileListing CClawsMail::ListMessageFileDetails(const std::string& folder,
                                                                  const std::atomic<bool>* stop)
{
    MessageFileListing listing;
    const auto keep = [&](const std::string& path)
    {
        std::string head;
        uint64_t size = 0;
        if (!ReadFileStart(path, kHeadBytes, head, size))
        {
            // A file that cannot be opened may well be a message: it is listed, so that a save counts
            // it as lost, and named here.
            listing.arrSkipped.push_back(path + ": could not be read (" + std::strerror(errno) +
                                         "); a save names it as not saved");
            listing.arrStarts.push_back(0);
            return true;
        }
        const size_t start = MessageStartOfFile(head, size);
        if (start == std::string_view::npos)
        {
            listing.arrSkipped.push_back(path + ": passed over, its start is no message header (" +
                                         std::to_string(size) + " bytes)");
            return false;
        }
        listing.arrStarts.push_back(start);
        return true;
    };
    listing.arrFiles = ListFolderFiles(folder, keep, stop, &listing.strError);
    return listing;
}

std::vector<std::string> CClawsMail::ListMessageFiles(const std::string& folder,
                                                      const std::atomic<bool>* stop)
{
    return ListMessageFileDetails(folder, stop).arrFiles;
}

size_t CClawsMail::MessageStart(std::string_view head)
{
    size_t at = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && (head[at] == '\r' || head[at] == '\n'))
        ++at;
    if (head.substr(at).starts_with("From "))
    {
        const size_t lineEnd = head.find('\n', at);
        if (lineEnd == std::string_view::npos)
            return std::string_view::npos;
        at = lineEnd + 1;
    }
    return at;
}

bool CClawsMail::LooksLikeMessageStart(std::string_view head, uint64_t fileSize)
{
    if (fileSize <= kMinMessageBytes)
        return false;
    for (std::string_view start : kKnownStarts)
        if (head.substr(0, start.size()) == start)
            return true;
    return StartsWithHeaderField(head);
}

int CClawsMail::IsMailHeaderFile(const std::string& file)
{
    std::string head;
    uint64_t size = 0;
    if (!ReadFileStart(file, kHeadBytes, head, size))
        return 0;
    return MessageStartOfFile(head, size) != std::string_view::npos ? 1 : 0;
}

// --- messages and preview -------------------------------------------------------------------------

void CClawsMail::LoadFolderItems(TreeItem)
{
    if (!m_browse.scan.m_pSelectedFolder || m_browse.scan.m_pSelectedFolder->nKind != kFolderMail)
        return;
    m_browse.scan.m_arrFileDetails.clear();
    const stParentChildRelationShip& folder = *m_browse.scan.m_pSelectedFolder;
    m_browse.scan.m_arrMessageFiles =
        ListMessageFiles(folder.strText.empty() ? folder.strPath : folder.strText, &m_reader.stop);
    for (size_t i = 0; i < m_browse.scan.m_arrMessageFiles.size() && !m_reader.stop; ++i)
        ReadMessage(m_browse.scan.m_arrMessageFiles[i], static_cast<int>(i));
}

void CClawsMail::ReadMessage(const std::string& file, int index)
{
    std::string bytes;
    if (const WholeFileRead read = ReadWholeFile(file, bytes); !read)
    {
        m_reader.frame.AddLogWarning("Message file " + file + " not listed: " + read.Reason());
        return;
    }
    const size_t start = MessageStart(bytes);
    m_engine.ReadOwnMessage(std::string_view(bytes).substr(start == std::string_view::npos ? 0 : start), file,
                            index);
}

void CClawsMail::PreviewMessage()
{
    std::string bytes;
    if (m_browse.preview.m_pPreviewItem)
    {
        try
        {
            bytes = ReadMessageFile(m_browse.preview.m_pPreviewItem->strSourceFile);
            if (const size_t start = MessageStart(bytes); start != std::string_view::npos)
                bytes.erase(0, start);
        }
        catch (const CRdoError&)
        {
            bytes.clear(); // the pane shows an empty message rather than the one before
        }
    }
    m_engine.PreviewMessageBytes(bytes);
}

} // namespace velquin
