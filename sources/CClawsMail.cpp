// Claws Mail and Sylpheed: folder walk, tree, message-file listing, rows and preview.
#include "sources/CClawsMail.h"

#include "engine/PathParts.h"
#include "sources/MessageFolderTree.h"
#include "store/CRdoError.h"
#include "store/EmlImporter.h"

#include <algorithm>
#include <filesystem>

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
        m_state.m_job.m_nProgressPhase = 1;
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
    CollectSubFolders(m_state, m_frame, path);
}

void CClawsMail::BuildFolderTree()
{
    BuildMessageFolderTree(m_state, m_frame,
                           [this](const std::string& folder)
                           { return ListMessageFiles(folder, &m_state.m_job.m_bStopProcess); });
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
    // The first line up to a header name of any usual length.
    std::string head;
    uint64_t size = 0;
    if (!ReadFileStart(file, 256, head, size) || size <= kMinMessageBytes || head.empty())
        return 0;
    return LooksLikeMessageStart(head, size) ? 1 : 0;
}

// --- messages and preview -------------------------------------------------------------------------

void CClawsMail::LoadFolderItems()
{
    if (!m_state.m_scan.m_pSelectedFolder || m_state.m_scan.m_pSelectedFolder->nKind != kFolderMail)
        return;
    m_state.m_scan.m_arrFileDetails.clear();
    const stParentChildRelationShip& folder = *m_state.m_scan.m_pSelectedFolder;
    m_state.m_scan.m_arrMessageFiles = ListMessageFiles(
        folder.strText.empty() ? folder.strPath : folder.strText, &m_state.m_job.m_bStopProcess);
    for (size_t i = 0; i < m_state.m_scan.m_arrMessageFiles.size() && !m_state.m_job.m_bStopProcess; ++i)
        ReadMessage(m_state.m_scan.m_arrMessageFiles[i], static_cast<int>(i));
}

void CClawsMail::ReadMessage(const std::string& file, int index)
{
    m_engine.ReadMessageFile(file, index, true);
}

void CClawsMail::PreviewMessage()
{
    std::string bytes;
    if (m_state.m_preview.m_pPreviewItem)
    {
        try
        {
            bytes = ReadMessageFile(m_state.m_preview.m_pPreviewItem->strSourceFile);
        }
        catch (const CRdoError&)
        {
            bytes.clear(); // the pane shows an empty message rather than the one before
        }
    }
    m_engine.PreviewMessageBytes(bytes);
}

} // namespace velquin
