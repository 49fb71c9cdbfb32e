// Imports the next mail of a store save on a worker thread while the saver writes the one before it, so
// a store save takes about the longer of the two steps per mail instead of their sum.
//
// Invariants:
//  1. At most one mail is in flight: Start is only called when no import is waiting to be taken.
//  2. Items come out in the order their mails went in, each with the extent it was read from.
//  3. The worker reads only the bytes it was given; nothing else of the save is touched off the
//     calling thread (the filter, the counts, the store and the progress stay on it).
#pragma once

#include "output/CSavetoAll.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velquin
{

class ImportAhead
{
public:
    using Importer = std::function<MapiMessage(const std::string& message)>;

    explicit ImportAhead(Importer import);
    // Waits for an import under way (its item is dropped), then ends the worker.
    ~ImportAhead();
    ImportAhead(const ImportAhead&) = delete;
    ImportAhead& operator=(const ImportAhead&) = delete;

    // Starts importing message on the worker. The bytes are taken without a copy: message is swapped
    // with the buffer of the mail taken before, so the caller's next mail reuses that storage.
    void Start(std::string& message, const FileScanDetail2& extent);
    // True from Start until Take.
    bool Pending() const { return m_pending; }
    // The extent of the pending mail.
    const FileScanDetail2& Extent() const { return m_extent; }
    // Waits for the pending import and returns its item; throws what the import threw.
    MapiMessage Take();

private:
    void Run();

    Importer m_import;
    FileScanDetail2 m_extent;
    bool m_pending = false; // only the calling thread reads or writes it

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_bytes;   // the mail being imported; the worker's while m_queued
    bool m_queued = false; // set by Start, cleared by the worker when the result is in
    bool m_quit = false;
    std::optional<MapiMessage> m_item; // the result, or
    std::exception_ptr m_error;        // what the import threw
    std::thread m_worker;              // last: started once everything above exists
};

} // namespace velquin
