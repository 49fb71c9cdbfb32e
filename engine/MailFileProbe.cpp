// The mail-file test shared by the scans, the file check and the save.
#include "engine/MailFileProbe.h"

#include "engine/MboxSplitter.h"
#include "platform/ReadFully.h"
#include "state/MailClientTable.h"

#include <unistd.h>

namespace velquin
{

namespace
{

// The line that begins at `at` without its line end (a CR before the LF is left out too).
std::string_view LineAt(std::string_view text, size_t at)
{
    if (at >= text.size())
        return {};
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

size_t NextLine(std::string_view text, size_t at)
{
    const size_t end = text.find('\n', at);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// The ASCII characters that head begins with when read as UTF-16 (the order of its bytes by its byte
// order mark or, without one, by which byte of its first character is zero); empty when head is no
// UTF-16 text.
std::string AsciiOfUtf16(std::string_view head)
{
    bool little = true;
    size_t at = 0;
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"))
    {
        little = head[0] == '\xFF';
        at = 2;
    }
    else if (head.size() < 2 || (head[0] == 0) == (head[1] == 0))
        return {};
    else
        little = head[1] == 0;
    std::string ascii;
    for (; at + 1 < head.size(); at += 2)
    {
        const auto low = static_cast<unsigned char>(head[little ? at : at + 1]);
        const auto high = static_cast<unsigned char>(head[little ? at + 1 : at]);
        if (high != 0 || low == 0 || low >= 0x80)
            break;
        ascii.push_back(static_cast<char>(low));
    }
    return ascii;
}

} // namespace

MailFileKind ClassifyMailStart(std::string_view head, size_t* messageStart)
{
    if (head.empty())
        return MailFileKind::Empty;
    size_t at = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && (head[at] == '\r' || head[at] == '\n'))
        ++at;
    const std::string_view line = LineAt(head, at);
    if (line.starts_with("From "))
    {
        const size_t next = NextLine(head, at);
        if (MboxSplitter::IsSeparatorLine(line, head.substr(next)))
            return MailFileKind::Mailbox;
        // Tools that copy a message into a file of its own may put a From_-like line in front of it.
        if (!MboxSplitter::StartsWithHeaderField(head.substr(next)))
            return MailFileKind::NoMail;
        at = next;
    }
    else if (!MboxSplitter::StartsWithHeaderField(head.substr(at)))
        return MailFileKind::NoMail;
    if (messageStart)
        *messageStart = at;
    return MailFileKind::Message;
}

MailFileProbe ProbeMailFile(const std::string& path, bool followLink)
{
    MailFileProbe probe;
    const int fd = OpenInputFile(path, followLink, probe.nError, &probe.state);
    if (fd < 0)
        return probe;
    std::string head(kMailProbeBytes, '\0');
    int error = 0;
    head.resize(ReadFully(fd, head.data(), head.size(), 0, &error));
    ::close(fd);
    if (error != 0)
    {
        probe.nError = error;
        return probe;
    }
    probe.kind = ClassifyMailStart(head, &probe.nMessageStart);
    if (probe.kind == MailFileKind::NoMail)
    {
        const MailFileKind wide = ClassifyMailStart(AsciiOfUtf16(head));
        probe.bUtf16Mail = wide == MailFileKind::Mailbox || wide == MailFileKind::Message;
    }
    return probe;
}

std::string MailFileProbe::Why() const
{
    switch (kind)
    {
    case MailFileKind::Unreadable:
        return "it could not be read (" + InputFileOpenError(nError) + ")";
    case MailFileKind::Empty:
        return "it holds no bytes";
    case MailFileKind::NoMail:
        return bUtf16Mail ? "it holds mail written in UTF-16, which no mail client writes and no scan reads"
                          : "its start is neither a From_ line nor a message header";
    case MailFileKind::Message:
        return "it holds one message without a From_ line, not a mailbox";
    case MailFileKind::Mailbox:
        break;
    }
    return "it is a mailbox, not one message";
}

int64_t CountMailboxItems(const std::string& path, const MboxSplitOptions& options)
{
    MboxSplitter splitter(options);
    if (!splitter.Open(path))
        return 1;
    int64_t messages = 0;
    FileScanDetail extent;
    while (splitter.Next(extent))
        ++messages;
    if (splitter.LastError().code != MboxSplitter::ErrorCode::None)
        return messages + 1;
    if (messages == 0 && !splitter.Stopped() && splitter.BytesRead() > 0)
        return 1;
    return messages;
}

int64_t CountMessageFileItems(const std::string& path, bool followLink, const std::atomic<bool>* stop)
{
    if (ProbeMailFile(path, followLink).kind != MailFileKind::Mailbox)
        return 1;
    MboxSplitOptions options;
    options.pStop = stop;
    options.bFollowLink = followLink;
    return CountMailboxItems(path, options);
}

bool IsChosenInput(const SourceSelection& selection, const std::string& path)
{
    if (path == selection.m_strSelectedPath)
        return true;
    for (const SelectedFolderFile& file : selection.m_arrSelectedFiles)
        if (file.strPath == path)
            return true;
    return false;
}

int IsMboxFileContent(const SourceSelection& selection, const std::string& path, bool stopRequested,
                      int64_t* size, MailFileProbe* probe)
{
    // A stop request ends the walk at its next entry; until then a file is a mailbox only by its bytes.
    const MailFileProbe found = ProbeMailFile(path, IsChosenInput(selection, path));
    if (size && found.state.nSize >= 0)
        *size = found.state.nSize;
    if (probe)
        *probe = found;
    return FindsMailboxesByContent(selection) && !stopRequested && found.kind == MailFileKind::Mailbox ? 1
                                                                                                       : 0;
}

} // namespace velquin
