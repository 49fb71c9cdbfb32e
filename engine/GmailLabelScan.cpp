// The Gmail label scan of a Google Takeout mbox file: one streaming cut, one short header read per
// message, the label index, and the label folders of the tree.
#include "engine/CMailboxEngine.h"
#include "engine/GmailLabelIndex.h"
#include "engine/MboxSplitter.h"
#include "format/MimeCharset.h"
#include "platform/MemoryTuning.h"
#include "state/ConversionState.h"

#include "platform/ReadFully.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace velquin
{

namespace
{

// A header block is read in growing steps: most Gmail headers fit the first, a huge one stops at the
// last (the header of a message that large is not looked at further).
constexpr size_t kFirstHeaderRead = 16 * 1024;
constexpr size_t kMaxHeaderRead = 262143;
constexpr std::string_view kLabelField = "X-Gmail-Labels:";

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Where the header begins: after the From_ line and any blank lines after it.
std::string_view AfterFromLine(std::string_view text)
{
    if (text.starts_with("\n") || text.starts_with("From "))
    {
        size_t eol = text.find('\n');
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    }
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    return text;
}

std::string_view LineAt(std::string_view header, size_t from, size_t& next)
{
    size_t eol = header.find('\n', from);
    next = eol == std::string_view::npos ? header.size() : eol + 1;
    return header.substr(from, (eol == std::string_view::npos ? header.size() : eol) - from);
}

// The "X-Gmail-Labels:" value of the header at the start of a message: trimmed, folded lines joined by ",".
// The header ends at the first empty line, with either line end. One pass that stops at the field, so a
// header is read only as far as its labels. complete tells whether the text held enough to be sure: the
// field and the start of the line after it, or the header's end.
std::string LabelsInHeader(std::string_view message, bool& complete)
{
    const std::string_view text = AfterFromLine(message);
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t next = 0;
        const std::string_view line = LineAt(text, pos, next);
        if (next > pos + line.size() && (line.empty() || line == "\r")) // an empty line with its line end
        {
            complete = true;
            return {};
        }
        if (line.size() >= kLabelField.size() && (line[0] | 0x20) == 'x' &&
            EqualsNoCase(line.substr(0, kLabelField.size()), kLabelField))
        {
            std::string value(Trim(line.substr(kLabelField.size())));
            // Folded continuation lines each add their labels after a comma.
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
            {
                std::string_view more = Trim(LineAt(text, next, next));
                value += ',';
                value += more;
            }
            complete = next < text.size();
            // Labels outside ASCII may come as encoded words ("=?UTF-8?B?...?="); raw UTF-8 stays as it is.
            if (value.find("=?") != std::string::npos)
                return std::string(Trim(DecodeHeaderText(value)));
            return std::string(Trim(value));
        }
        pos = next;
    }
    complete = false;
    return {};
}

template <typename F>
void ForEachLabel(const std::string& value, F&& each)
{
    size_t from = 0;
    while (from <= value.size())
    {
        size_t comma = value.find(',', from);
        std::string_view part = Trim(std::string_view(value).substr(
            from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!part.empty())
            each(std::string(part));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
}

void AddPosition(std::map<std::string, std::vector<int>>& map, const std::string& key, int position)
{
    auto& list = map[key];
    if (list.empty() || list.back() != position)
        list.push_back(position);
}

void ForgetKeys(std::map<std::string, std::vector<int>>& map, const std::string& prefix)
{
    auto it = map.lower_bound(prefix);
    while (it != map.end() && it->first.compare(0, prefix.size(), prefix) == 0)
        it = map.erase(it);
}

// The folder a label is shown as, by naming.
std::string ShownLabel(const std::string& label, LabelFolderNaming naming)
{
    return naming == LabelFolderNaming::StandardNames ? DisplayLabel(label) : label;
}

// The folder path a label is shown under; empty when it makes no folder.
std::string FolderPathOfLabel(const std::string& label, LabelFolderNaming naming)
{
    return IsHiddenLabel(label) ? std::string() : NormalizeLabelPath(ShownLabel(label, naming));
}

// The labels of an extent the splitter has just given: from its window, which holds the whole extent
// unless it began in an earlier window, else read from the file. Never past the extent: a message without
// a body is not given the labels of the message after it.
std::string LabelsOfExtent(const MboxSplitter& splitter, int fd, const FileScanDetail& extent)
{
    const auto limit = static_cast<size_t>(std::clamp<int64_t>(extent.nLength, 0, kMaxHeaderRead));
    const std::string_view held = splitter.Held(extent.nStart);
    if (held.size() >= limit)
        return ParseGmailLabels(held.substr(0, limit));
    return ReadGmailLabelsAtOffset(fd, extent.nStart, extent.nLength);
}

// Files messages into the label index by their whole label value. An export repeats a few label values
// over many messages, so each value is split, named and looked up once; a message then costs one hash
// lookup and a push onto each list it joins. The lists are map nodes, which stay where they are.
class LabelFiler
{
public:
    LabelFiler(GmailLabelIndex& index, const std::string& path, std::set<std::string>& labels,
               LabelFolderNaming naming)
        : m_index(index), m_path(path), m_labels(labels), m_naming(naming)
    {
    }

    void File(const std::string& value, int position)
    {
        auto [it, added] = m_lists.try_emplace(value);
        if (added)
            it->second = ListsOf(value);
        for (std::vector<int>* list : it->second)
            if (list->empty() || list->back() != position) // a message may reach one key by several labels
                list->push_back(position);
    }

private:
    std::vector<std::vector<int>*> ListsOf(const std::string& value)
    {
        std::vector<std::vector<int>*> lists;
        auto labelList = [&](const std::string& label)
        { lists.push_back(&m_index.m_mapLabelMessages[LabelKey(m_path, label)]); };
        bool filed = false;
        ForEachLabel(value,
                     [&](const std::string& label)
                     {
                         m_labels.insert(label);
                         const std::string folder = FolderPathOfLabel(label, m_naming);
                         if (!folder.empty())
                         {
                             lists.push_back(&m_index.m_mapLabelFolderMessages[LabelKey(m_path, folder)]);
                             filed = true;
                         }
                         labelList(label);
                         // The folder of a label lists it under its shown name, its path without empty
                         // parts, and (for the label listings that know only a node's name) its last part.
                         labelList(ShownLabel(label, m_naming));
                         labelList(NormalizeLabelPath(label));
                         const size_t slash = label.rfind('/');
                         if (slash != std::string::npos)
                         {
                             const std::string last(Trim(std::string_view(label).substr(slash + 1)));
                             if (!last.empty())
                                 labelList(last);
                         }
                     });
        // "All mail" holds what no label folder lists, so saving every folder saves each message once.
        if (!filed)
            lists.push_back(&m_index.m_mapLabelFolderMessages[LabelKey(m_path, kAllMailFolder)]);
        return lists;
    }

    GmailLabelIndex& m_index;
    const std::string& m_path;
    std::set<std::string>& m_labels;
    LabelFolderNaming m_naming;
    std::unordered_map<std::string, std::vector<std::vector<int>*>> m_lists; // by whole label value
};

} // namespace

bool IsInitialLabelFolder(LabelFolderNaming naming, const std::string& name, TreeItem current)
{
    const bool inbox =
        naming == LabelFolderNaming::StandardNames ? EqualsNoCase(name, "Inbox") : name == "Inbox";
    return inbox || (current == 0 && EqualsNoCase(name, "Sent"));
}

bool IsHiddenLabel(const std::string& label)
{
    return EqualsNoCase(label, "opened") || EqualsNoCase(label, "unread") ||
           EqualsNoCase(label, "Important") ||
           (label.size() >= 9 && EqualsNoCase(std::string_view(label).substr(0, 9), "Category "));
}

void AddLabelPosition(GmailLabelIndex& index, const std::string& mboxPath, const std::string& label,
                      int position)
{
    AddPosition(index.m_mapLabelMessages, LabelKey(mboxPath, label), position);
}

void ForgetLabelScan(GmailLabelIndex& index, const std::string& mboxPath)
{
    index.m_mapMailboxMessages.erase(mboxPath);
    ForgetKeys(index.m_mapLabelMessages, mboxPath + "|");
    ForgetKeys(index.m_mapLabelFolderMessages, mboxPath + "|");
}

const std::vector<int>* LabelFolderPositions(const GmailLabelIndex& index, const std::string& mboxPath,
                                             const std::string& nodePath, const std::string& label)
{
    const bool hasFolderPath = !mboxPath.empty() && nodePath.size() > mboxPath.size() + 1 &&
                               nodePath.compare(0, mboxPath.size(), mboxPath) == 0;
    if (hasFolderPath)
    {
        // A folder that is no label itself (the parents of nested labels) lists nothing: falling back to
        // its name would list another label's mail in it a second time.
        const auto it =
            index.m_mapLabelFolderMessages.find(LabelKey(mboxPath, nodePath.substr(mboxPath.size() + 1)));
        return it == index.m_mapLabelFolderMessages.end() ? nullptr : &it->second;
    }
    const auto it = index.m_mapLabelMessages.find(LabelKey(mboxPath, label));
    return it == index.m_mapLabelMessages.end() ? nullptr : &it->second;
}

size_t ForEachLabelFolderMessage(const GmailLabelIndex& index, const std::string& mboxPath,
                                 const std::string& nodePath, const std::string& label,
                                 const std::function<void(const FileScanDetail&)>& visit)
{
    const std::vector<int>* positions = LabelFolderPositions(index, mboxPath, nodePath, label);
    const auto messages = index.m_mapMailboxMessages.find(mboxPath);
    if (!positions || messages == index.m_mapMailboxMessages.end())
        return 0;
    size_t count = 0;
    for (int position : *positions)
    {
        // Positions come from the same scan as the extents; a stale one is passed over, never read.
        if (position < 0 || static_cast<size_t>(position) >= messages->second.size())
            continue;
        visit(messages->second[static_cast<size_t>(position)]);
        ++count;
    }
    return count;
}

size_t MboxExtensionEnd(const std::string& path)
{
    for (size_t i = 0; i + 5 <= path.size(); ++i)
    {
        if (::strncasecmp(path.c_str() + i, ".mbox", 5) == 0)
            return i + 5;
    }
    return std::string::npos;
}

std::string MboxFilePath(const std::string& path)
{
    const size_t end = MboxExtensionEnd(path);
    return end == std::string::npos ? path : path.substr(0, end);
}

std::string DisplayLabel(const std::string& label)
{
    if (EqualsNoCase(label, "Sent"))
        return "Sent";
    if (EqualsNoCase(label, "Draft"))
        return "Drafts";
    if (EqualsNoCase(label, "Junk"))
        return "Spam";
    return label;
}

std::string NormalizeLabelPath(const std::string& label)
{
    std::string out;
    size_t from = 0;
    while (from <= label.size())
    {
        size_t slash = label.find('/', from);
        std::string_view part = std::string_view(label).substr(
            from, slash == std::string::npos ? std::string::npos : slash - from);
        if (!part.empty())
        {
            if (!out.empty())
                out += '/';
            out += part;
        }
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return out;
}

std::string ParseGmailLabels(std::string_view message)
{
    bool complete = false;
    return LabelsInHeader(message, complete);
}

std::string ReadGmailLabelsAtOffset(int fd, int64_t offset, int64_t length)
{
    const auto limit = static_cast<size_t>(std::clamp<int64_t>(length, 0, kMaxHeaderRead));
    std::string buffer;
    size_t want = std::min(kFirstHeaderRead, limit);
    for (;;)
    {
        buffer.resize(want);
        const size_t got = ReadFully(fd, buffer.data(), want, static_cast<uint64_t>(offset));
        buffer.resize(got);
        bool complete = false;
        std::string labels = LabelsInHeader(buffer, complete);
        if (complete || got < want || want >= limit)
            return labels;
        want = std::min(want * 4, limit);
    }
}

void CMailboxEngine::ScanGmailLabels(const std::string& path, const std::string& /*folder*/, int index)
{
    m_arrExtents.clear();
    m_state.m_job.m_nProgressPhase = 1;
    struct stat st;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return;
    m_state.m_scan.m_nMailboxSize = st.st_size;
    // A new scan starts at its first file: the folders of every file it scans keep their messages.
    if (index == 0)
    {
        m_state.m_scan.m_labelIndex.m_mapMailboxMessages.clear();
        m_state.m_scan.m_labelIndex.m_mapLabelMessages.clear();
        m_state.m_scan.m_labelIndex.m_mapLabelFolderMessages.clear();
    }
    stParentChildHierarchy entry;
    entry.strPath = path;
    m_state.m_scan.m_arrHierarchy.push_back(entry);
    BuildGmailLabelFolders(path, m_state.m_scan.m_hScanRootItem);
    m_state.m_selection.m_bUseFileList = 0;
}

void CMailboxEngine::BuildGmailLabelFolders(const std::string& path, TreeItem root, LabelFolderNaming naming)
{
    std::set<std::string> labels;
    ScanGmailLabelsInChunks(path, labels, naming);

    std::set<std::string> folders;
    for (const auto& label : labels)
    {
        if (!IsHiddenLabel(label))
            folders.insert(ShownLabel(label, naming));
    }
    if (m_state.m_scan.m_labelIndex.m_mapLabelFolderMessages.count(LabelKey(path, kAllMailFolder)))
        folders.insert(kAllMailFolder);

    // The nodes made for this file, by parent and text: a label met again under the same parent reuses
    // its node. Each file gets nodes of its own, since a node lists the messages of one file.
    std::map<std::pair<TreeItem, std::string>, TreeItem> made;
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    for (const auto& folder : folders)
    {
        if (m_state.m_job.m_bStopProcess)
            break;
        TreeItem parent = root;
        std::string labelPath;
        std::string normalized = NormalizeLabelPath(folder);
        size_t from = 0;
        while (from < normalized.size())
        {
            size_t slash = normalized.find('/', from);
            std::string part =
                normalized.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            from = slash == std::string::npos ? normalized.size() : slash + 1;
            labelPath += (labelPath.empty() ? "" : "/") + part;
            auto found = made.find({parent, part});
            if (found != made.end())
                parent = found->second;
            else
            {
                stParentChildRelationShip node;
                node.strName = part;
                node.strPath = path + separator + labelPath;
                node.strText = part;
                node.hParent = parent;
                node.nKind = kFolderMail;
                m_state.m_scan.m_hScanRootItem = parent;
                TreeItem item = m_frame.AddFolderToTree(node);
                made[{parent, part}] = item;
                parent = item;
            }
            if (IsInitialLabelFolder(naming, part, m_state.m_scan.m_hInitialFolderItem))
                m_state.m_scan.m_hInitialFolderItem = parent;
        }
    }
    m_state.m_scan.m_hScanRootItem = root;
}

int CMailboxEngine::ScanGmailLabelsInChunks(const std::string& path, std::set<std::string>& labels,
                                            LabelFolderNaming naming)
{
    GmailLabelIndex& index = m_state.m_scan.m_labelIndex;
    ForgetLabelScan(index, path);
    // 4 MiB windows, or one window for a smaller file. Plain reads: on the machines measured, mapping the
    // file cost three to four times as much as reading it, page tables and all.
    struct stat st;
    const bool sized = ::stat(path.c_str(), &st) == 0 && st.st_size >= 0;
    const int64_t fileSize = sized ? st.st_size : 0;
    size_t window = 4 * 1024 * 1024;
    if (sized && static_cast<uint64_t>(fileSize) < window)
        window = static_cast<size_t>(fileSize) + 1;
    MboxSplitter splitter({.nWindowSize = window,
                           .endRule = MboxSplitter::EndRule::BeforeLineFeed,
                           .pStop = &m_state.m_job.m_bStopProcess});
    if (!splitter.Open(path))
        return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); // for headers that left the window
    if (fd < 0)
        return 0;

    // One pass: each message's labels are read while the cut still holds its header.
    std::set<std::string> found;
    LabelFiler filer(index, path, found, naming);
    auto& list = index.m_mapMailboxMessages[path];
    // Room for a message every 4 KiB (a Gmail header alone is 2-4 KiB): only the pages written are
    // used, and the list is not copied and faulted in anew each time it doubles.
    list.reserve(static_cast<size_t>(fileSize / 4096));
    AdviseLargeBuffer(list.data(), list.capacity() * sizeof(FileScanDetail));
    FileScanDetail extent;
    while (splitter.Next(extent))
    {
        extent.strLabel = LabelsOfExtent(splitter, fd, extent);
        list.push_back(std::move(extent));
        filer.File(list.back().strLabel, static_cast<int>(list.size()) - 1);
        ++index.m_nLabelScanMessages;
        m_state.m_job.m_nProgressPhase = 1;
        UpdateReadProgress();
    }
    ::close(fd);
    if (splitter.BytesRead() == 0 || splitter.LastError().code != MboxSplitter::ErrorCode::None)
    {
        ForgetLabelScan(index, path); // an unreadable file leaves no half index
        return 0;
    }
    labels.insert(found.begin(), found.end());
    index.m_mapScannedMailboxes[path] = 0;
    return 1;
}

} // namespace velquin
