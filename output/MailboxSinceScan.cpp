// A mailbox held against what the scan and the folder listing saw of it.
#include "output/MailboxSinceScan.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace velquin
{

namespace
{

std::string Bytes(int64_t count)
{
    return std::to_string(count) + " bytes";
}

} // namespace

MailboxSinceScan::MailboxSinceScan(const ScannedInputs& inputs, const std::string& path, bool followLink)
    : m_strPath(path)
{
    if (const auto scanned = inputs.mapFiles.find(path); scanned != inputs.mapFiles.end())
        m_pScanned = &scanned->second;
    if (const auto listed = inputs.mapListed.find(path); listed != inputs.mapListed.end())
        m_pListed = &listed->second;
    int error = 0;
    const int fd = OpenInputFile(path, followLink, error, &m_now);
    if (fd >= 0)
        ::close(fd);
    if (fd < 0 && !m_pScanned && !Listed())
    {
        // The scan took no mailbox here: a node that only holds folders (gone or not), one the scan
        // passed over and named (which the save names by the scan's line), or, without any record of the
        // scan, a file the cut meets on its own and names when it cannot open it.
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec) || (error == ENOENT && !inputs.mapFiles.empty()) ||
            inputs.setPassedOver.count(path))
            m_verdict = Verdict::NoMailbox;
        return;
    }
    if (fd < 0)
    {
        m_verdict = Verdict::Lost;
        m_strLost = "open failed: " + path +
                    ": the mailbox could not be opened: " + InputFileOpenError(error) +
                    "; it was changed after it was scanned, and " +
                    (Listed() ? std::to_string(LostItems()) + " messages its folder showed were"
                              : std::string("its messages were")) +
                    " not saved";
        return;
    }
    const InputFileState* seen = Listed() ? &m_pListed->state : m_pScanned;
    m_bChanged = seen && !(m_now == *seen);
    if (Listed())
        m_arrListedGiven.assign(m_pListed->arrExtents.size(), false);
}

int64_t MailboxSinceScan::LostItems() const
{
    return Listed() && !m_pListed->arrExtents.empty() ? int64_t(m_pListed->arrExtents.size()) : 1;
}

bool MailboxSinceScan::Take(MessageToSave& extent)
{
    if (!m_bChanged)
        return true;
    if (!Listed())
    {
        if (m_pScanned && m_now.nSize < m_pScanned->nSize && extent.nStart + extent.nLength >= m_now.nSize)
            extent.strUnreadable = "the mailbox is " + Bytes(m_now.nSize) + " long now and was " +
                                   Bytes(m_pScanned->nSize) +
                                   " when it was scanned: this message runs to its "
                                   "new end and may have been cut; it was changed after the scan";
        return true;
    }
    const auto& listed = m_pListed->arrExtents;
    while (m_nNextListed < listed.size() &&
           listed[m_nNextListed].first + listed[m_nNextListed].second <= extent.nStart)
        ++m_nNextListed;
    // After every listed message: mail added since the listing.
    if (m_nNextListed == listed.size())
        return true;
    const auto [start, length] = listed[m_nNextListed];
    if (extent.nStart != start)
        return false; // its bytes lie within listed messages, which Missing names
    m_arrListedGiven[m_nNextListed++] = true;
    // A mailbox cut short after the listing: the message before the cut runs on into what is left of
    // the next one's From_ line. The listed message still lies whole in the same file, and is saved as
    // it was listed.
    const InputFileState& listedState = m_pListed->state;
    if (extent.nLength > length && start + length <= m_now.nSize && m_now.nSize < listedState.nSize &&
        m_now.nDevice == listedState.nDevice && m_now.nInode == listedState.nInode)
        extent.nLength = length;
    if (extent.nLength != length)
        extent.strUnreadable = "its folder showed a message of " + Bytes(length) +
                               " here, and the cut now finds " + Bytes(extent.nLength) +
                               ": it was changed after it was listed, and is not saved "
                               "cut short";
    return true;
}

std::vector<MessageToSave> MailboxSinceScan::Missing()
{
    std::vector<MessageToSave> missing;
    if (!m_bChanged)
        return missing;
    if (Listed())
    {
        for (size_t i = 0; i < m_arrListedGiven.size(); ++i)
            if (!m_arrListedGiven[i])
            {
                MessageToSave lost{
                    m_pListed->arrExtents[i].second, m_pListed->arrExtents[i].first, {}, m_strPath, {}, {}};
                lost.strUnreadable =
                    "its folder showed this message, which is no longer there: the mailbox was "
                    "changed after it was listed";
                missing.push_back(std::move(lost));
            }
        return missing;
    }
    if (m_pScanned && m_now.nSize < m_pScanned->nSize)
    {
        MessageToSave lost{m_pScanned->nSize - m_now.nSize, m_now.nSize, {}, m_strPath, {}, {}};
        lost.strUnreadable =
            "the scan saw these last bytes of the mailbox, which are gone: it was changed after "
            "the scan, and the messages in them (not counted, since the folder was not shown) "
            "were not saved";
        missing.push_back(std::move(lost));
    }
    return missing;
}

} // namespace velquin
