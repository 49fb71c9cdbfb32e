// Claws Mail and Sylpheed: folder walk, tree, message-file listing, rows and preview.
#include "sources/CClawsMail.h"

#include "engine/PathParts.h"
#include "sources/MessageFolderTree.h"
#include "store/CRdoError.h"
#include "store/EmlImporter.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// A file this short is never a message file.
constexpr uint64_t kMinMessageBytes = 80;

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

} // namespace

CClawsMail::CClawsMail(ConversionState& state, IFrameServices& frame)
    : m_state(state), m_frame(frame), m_engine(state, frame)
{
}

// --- scan ------------------------------------------------------------------------------------------

void CClawsMail::StartScan(const std::string& path)
{
    try
    {
        m_state.m_nProgressPhase = 1;
        m_frame.UpdateProgress();
        CollectFolders(WithoutTrailingSeparators(path));
        BuildFolderDepthTable(m_state);
        BuildFolderTree();
    }
    catch (const std::exception&)
    {
        // What was added to the tree stays; a walk that failed half-way shows the folders it found.
    }
}

void CClawsMail::CollectFolders(const std::string& path)
{
    m_frame.UpdateProgress();
    const bool root = !path.empty() && path.back() == kSeparator;
    for (const std::string& name : SubFolderNames(path))
    {
        if (m_state.m_bStopProcess)
            break;
        // Attachment copies the client keeps beside its mail are no mail folder.
        if (name == "Attachments")
            continue;
        const std::string child = root ? path + name : path + kSeparator + name;
        if (!root)
        {
            stParentChildHierarchy entry;
            entry.strParent = path;
            entry.strPath = child;
            entry.nKind = kFolderMail;
            m_state.m_arrHierarchy.push_back(entry);
        }
        CollectFolders(child);
    }
}

void CClawsMail::BuildFolderTree()
{
    BuildMessageFolderTree(m_state, m_frame,
                           [this](const std::string& folder)
                           { return int64_t(ListMessageFiles(folder, &m_state.m_bStopProcess).size()); });
}

std::vector<std::string> CClawsMail::ListMessageFiles(const std::string& folder,
                                                      const std::atomic<bool>* stop)
{
    return ListFolderFiles(
        folder, [](const std::string& path) { return IsMailHeaderFile(path) != 0; }, stop);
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
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    struct stat st
    {
    };
    // The first line up to a header name of any usual length.
    char head[256];
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) > kMinMessageBytes)
        got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got <= 0)
        return 0;
    std::string_view text(head, size_t(got));
    return LooksLikeMessageStart(text, uint64_t(st.st_size)) ? 1 : 0;
}

// --- messages and preview -------------------------------------------------------------------------

void CClawsMail::LoadFolderItems()
{
    if (!m_state.m_pSelectedFolder || m_state.m_pSelectedFolder->nKind != kFolderMail)
        return;
    m_state.m_arrFileDetails.clear();
    const stParentChildRelationShip& folder = *m_state.m_pSelectedFolder;
    m_state.m_arrMessageFiles =
        ListMessageFiles(folder.strText.empty() ? folder.strPath : folder.strText, &m_state.m_bStopProcess);
    for (size_t i = 0; i < m_state.m_arrMessageFiles.size() && !m_state.m_bStopProcess; ++i)
        ReadMessage(m_state.m_arrMessageFiles[i], static_cast<int>(i));
}

void CClawsMail::ReadMessage(const std::string& file, int index)
{
    std::string bytes;
    try
    {
        bytes = ReadMessageFile(file);
    }
    catch (const CRdoError&)
    {
        return; // a file that cannot be read gives no row
    }
    m_engine.ReadOwnMessage(bytes, file, index, true);
}

void CClawsMail::PreviewMessage()
{
    std::string bytes;
    if (m_state.m_pPreviewItem)
    {
        try
        {
            bytes = ReadMessageFile(m_state.m_pPreviewItem->strSourceFile);
        }
        catch (const CRdoError&)
        {
            bytes.clear(); // the pane shows an empty message rather than the one before
        }
    }
    m_engine.PreviewMessageBytes(bytes);
}

} // namespace velquin
