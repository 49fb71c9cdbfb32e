// The preview worker.
#include "scan/CPreviewThread.h"

namespace velquin
{

CPreviewThread::CPreviewThread(ConversionState& state, IFrameServices& frame,
                               const WorkerSourceTable& sources)
    : m_state(state), m_frame(frame), m_table(sources)
{
}

void CPreviewThread::Run()
{
    // A preview offers no Stop, but a Stop left over from an earlier job must not cut it short.
    m_state.m_job.m_bStopProcess = false;
    if (auto source = m_table.Make(PreviewSource(m_state), m_state, m_frame))
        source->PreviewMessage();
    m_state.m_job.m_bStopProcess = false;
}

} // namespace velquin
