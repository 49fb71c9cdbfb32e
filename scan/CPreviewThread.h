// The worker of an item preview: the source class that knows the client's storage prepares the state's
// preview item for the reading pane while the window shows the progress dialog in its preview form.
#pragma once

#include "records/ConversionState.h"
#include "records/IFrameServices.h"
#include "scan/WorkerSources.h"

namespace velquin
{

class CPreviewThread
{
public:
    CPreviewThread(ConversionState& state, IFrameServices& frame,
                   const WorkerSourceTable& sources = DefaultWorkerSources());

    // One preview with a fresh source object. The outcome is the source's (it tells the window through
    // PreviewReady); the wait dialog closes when Run returns, whatever happened.
    void Run();

private:
    ConversionState& m_state;
    IFrameServices& m_frame;
    WorkerSourceTable m_table; // a copy: a caller's table may be a temporary
};

} // namespace velquin
