// Imports the next mail of a store save on a worker thread while the saver writes the one before it.
#include "output/ImportAhead.h"

#include <stdexcept>
#include <utility>

namespace velquin
{

ImportAhead::ImportAhead(Importer import) : m_import(std::move(import)), m_worker([this] { Run(); }) {}

ImportAhead::~ImportAhead()
{
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_queued; });
        m_quit = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void ImportAhead::Start(std::string& message, const FileScanDetail2& extent)
{
    {
        std::lock_guard lock(m_mutex);
        // A pending mail not taken would be overwritten: the caller's mistake, never data to drop.
        if (m_pending || m_queued)
            throw std::logic_error("ImportAhead::Start: the mail before was not taken");
        m_bytes.swap(message);
        m_item.reset();
        m_error = nullptr;
        m_queued = true;
    }
    m_extent = extent;
    m_pending = true;
    m_wake.notify_all();
}

MapiMessage ImportAhead::Take()
{
    if (!m_pending)
        throw std::logic_error("ImportAhead::Take: no mail was started");
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_queued; });
    m_pending = false;
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    MapiMessage item = std::move(*m_item);
    m_item.reset();
    return item;
}

void ImportAhead::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        m_wake.wait(lock, [this] { return m_queued || m_quit; });
        if (m_quit)
            return;
        // The bytes are the worker's until m_queued is cleared: the lock is not needed to read them.
        lock.unlock();
        std::optional<MapiMessage> item;
        std::exception_ptr error;
        try
        {
            item.emplace(m_import(m_bytes));
        }
        catch (...)
        {
            error = std::current_exception();
        }
        lock.lock();
        m_item = std::move(item);
        m_error = error;
        m_queued = false;
        m_wake.notify_all();
    }
}

} // namespace velquin
