// The cutting thread of a store save: cuts the mbox into batches of messages and hands them over as the
// save's workers ask, never more than a few batches ahead, so the cut's memory stays bounded.
#include "output/MboxCutAhead.h"

#include <algorithm>

namespace velquin
{

MboxCutAhead::MboxCutAhead(std::string path, MboxSplitOptions options, Where where, size_t batchSize,
                           size_t maxBatches)
    : m_strPath(std::move(path)), m_splitter(options), m_nBatchSize(batchSize ? batchSize : 1),
      m_nMaxBatches(maxBatches ? maxBatches : 1)
{
    if (where == Where::OwnThread)
        m_thread = std::thread([this] { Run(); });
}

MboxCutAhead::~MboxCutAhead()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancel = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool MboxCutAhead::Open()
{
    if (m_bOpened)
        return true;
    m_bOpened = true;
    if (m_splitter.Open(m_strPath))
        return true;
    m_end.error = m_splitter.LastError();
    return false;
}

bool MboxCutAhead::Cut(MessageToSave& out)
{
    FileScanDetail extent;
    if (!m_splitter.Next(extent))
    {
        m_end.error = m_splitter.LastError();
        m_end.bStopped = m_splitter.Stopped();
        m_end.nBytesRead = m_splitter.BytesRead();
        return false;
    }
    out = {extent.nLength, extent.nStart, extent.strLabel, m_strPath, {}, {}};
    // A kept line is found before the message holding it is given out, and no line of a later message
    // is: what the splitter holds now is this message's. Taken, so that a file of many such messages is
    // not held as their lines.
    for (const MboxSplitter::RejectedLine& line : m_splitter.TakeRejected())
        if (line.nOffset >= out.nStart && line.nOffset < out.nStart + out.nLength)
            AddRepair(out.arrRepairs, MboxSplitter::DescribeRejected(line));
    ++m_end.nExtents;
    return true;
}

void MboxCutAhead::Run()
{
    bool more = Open();
    while (more)
    {
        std::vector<MessageToSave> batch;
        batch.reserve(m_nBatchSize);
        MessageToSave extent;
        // A batch also ends at kBatchBytes of mail: a mailbox of big mails would otherwise be cut whole
        // before the first of them is handed over, with every worker waiting for it.
        int64_t bytes = 0;
        while (batch.size() < m_nBatchSize && bytes < kBatchBytes && !m_bCancel && (more = Cut(extent)))
        {
            bytes += std::max<int64_t>(extent.nLength, 0);
            batch.push_back(std::move(extent));
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bCancel || m_batches.size() < m_nMaxBatches; });
        if (m_bCancel)
            break;
        if (!batch.empty())
            m_batches.push_back(std::move(batch));
        if (more)
        {
            lock.unlock();
            m_changed.notify_all();
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bDone = true;
    }
    m_changed.notify_all();
}

bool MboxCutAhead::Next(MessageToSave& extent)
{
    if (m_bFinished)
        return false;
    if (!m_thread.joinable())
    {
        m_bFinished = !Open() || !Cut(extent);
        return !m_bFinished;
    }
    if (m_nTakeAt == m_take.size())
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_batches.empty() || m_bDone; });
        if (m_batches.empty())
        {
            m_bFinished = true;
            return false;
        }
        m_take = std::move(m_batches.front());
        m_batches.pop_front();
        m_nTakeAt = 0;
        lock.unlock();
        m_changed.notify_all();
    }
    extent = std::move(m_take[m_nTakeAt++]);
    return true;
}

} // namespace velquin
