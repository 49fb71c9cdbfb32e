// The worker of an item preview: the source class that knows the client's storage reads the message,
// and the worker makes of it what the reading pane shows (the bodies and attachments of the item a save
// writes, ComposeMailPreview) while the window shows the progress dialog in its preview form.
#pragma once

#include "scan/WorkerSources.h"
#include "state/ConversionState.h"
#include "state/IFrameServices.h"

namespace velquin
{

class CPreviewThread
{
public:
    CPreviewThread(ConversionState& state, IFrameServices& frame,
                   const WorkerSourceTable& sources = DefaultWorkerSources());

    // One preview with a fresh source object, then PreviewReady with what it found; the wait dialog
    // closes when Run returns, whatever happened.
    void Run();

private:
    ConversionState& m_state;
    IFrameServices& m_frame;
    WorkerSourceTable m_table; // a copy: a caller's table may be a temporary
};

} // namespace velquin
