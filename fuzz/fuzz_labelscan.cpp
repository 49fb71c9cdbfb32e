// Fuzzes the Gmail label scan end to end: the input is the mbox file (an in-memory file, no disk), the
// scan cuts it, reads every label header, fills the index and builds the folders; then every folder's
// listing positions must point into the file's extents.
#include "FuzzSupport.h"
#include "engine/CMailboxEngine.h"
#include "engine/GmailLabelIndex.h"
#include "state/ConversionState.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = ::memfd_create("labelscan", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size))
    {
        ::close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    ConversionState state;
    fuzz::NodeFrame frame;
    CMailboxEngine engine(state, frame);
    engine.ScanGmailLabels(path, "", 0);
    const auto& extents = state.m_scan.m_labelIndex.m_mapMailboxMessages[path];
    for (const auto& [key, positions] : state.m_scan.m_labelIndex.m_mapLabelMessages)
    {
        for (size_t i = 0; i < positions.size(); ++i)
        {
            if (positions[i] < 0 || static_cast<size_t>(positions[i]) >= extents.size() ||
                (i > 0 && positions[i] <= positions[i - 1]))
                std::abort();
        }
    }
    ParseGmailLabels(std::string_view(reinterpret_cast<const char*>(data), size));
    ::close(fd);
    return 0;
}
