// Claws Mail and Sylpheed: folder walk, tree, message-file listing, rows and preview.
#include "sources/CClawsMail.h"

#include "engine/PathParts.h"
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

// The sorted entries of a folder: names that are numbers by value first (the clients number their
// messages), then the others by name, so that a listing is the same on every run.
bool MessageNameLess(const std::string& a, const std::string& b)
{
    const auto isNumber = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    const bool na = isNumber(a), nb = isNumber(b);
    if (na != nb)
        return na;
    if (na && a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// The sub-folders of a folder in name order; links to folders are passed over, so a walk never loops.
std::vector<std::string> SubFolderNames(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code statError;
        if (it->is_symlink(statError) || !it->is_directory(statError))
            continue;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
    ConversionState& s = m_state;
    s.m_hInitialFolderItem = 0;
    stParentChildRelationShip root;
    root.hItem = s.m_hScanRootItem;
    root.hParent = s.m_hScanRootItem;
    s.m_arrRelations.push_back(root);

    const int base = s.m_nMinFolderDepth;
    for (int level = base; level < s.m_nMaxFolderDepth + 3 && !s.m_bStopProcess; ++level)
    {
        for (size_t i = 0; i < s.m_arrBasicInfo.size() && !s.m_bStopProcess; ++i)
        {
            const BasicInfo info = s.m_arrBasicInfo[i];
            if (info.nDepth != level)
                continue;
            TreeItem parent = s.m_hScanRootItem;
            if (level > base + 1)
            {
                const std::string parentPath = GetParentPathPart(info.strPath);
                for (const stParentChildRelationShip& node : s.m_arrRelations)
                {
                    if (s.m_bStopProcess)
                        break;
                    if (!node.strText.empty() && node.strText == parentPath)
                    {
                        parent = node.hItem;
                        break;
                    }
                }
            }
            const std::vector<std::string> files = ListMessageFiles(info.strPath, &s.m_bStopProcess);
            const int64_t count = static_cast<int64_t>(files.size());

            stParentChildRelationShip node;
            node.strName = GetLastPathPart(info.strPath);
            node.strText = info.strPath;
            node.strPath = info.strPath;
            node.hParent = parent;
            node.nEmpty = count == 0 ? 1 : 0;
            node.nKind = info.nKind;
            s.m_bInsertUnderParent = parent != s.m_hScanRootItem;
            s.m_hInsertParentItem = parent;
            s.m_hLastInsertedItem = m_frame.AddFolderToTree(node);
            if (count != 0)
            {
                if (s.m_hInitialFolderItem == 0)
                    s.m_hInitialFolderItem = s.m_hLastInsertedItem;
                m_frame.AddLogLine(info.strPath);
            }
            node.hItem = s.m_hLastInsertedItem;
            s.m_arrRelations.push_back(node);
            s.m_arrLogDetails.push_back({node.strName, count});
        }
    }
}

std::vector<std::string> CClawsMail::ListMessageFiles(const std::string& folder,
                                                      const std::atomic<bool>* stop)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (stop && *stop)
            break;
        const std::string name = it->path().filename().string();
        std::error_code statError;
        // The clients' own index and mark files are hidden; links could lead anywhere.
        if (name.empty() || name[0] == '.' || it->is_symlink(statError) || !it->is_regular_file(statError))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), MessageNameLess);
    std::vector<std::string> files;
    for (const std::string& name : names)
    {
        if (stop && *stop)
            break;
        std::string path = folder + kSeparator + name;
        if (IsMailHeaderFile(path))
            files.push_back(std::move(path));
    }
    return files;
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
