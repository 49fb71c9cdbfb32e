// The preview worker.
#include "scan/CPreviewThread.h"

#include "output/MailPreview.h"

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
    if (auto source = m_table.Make(ClientSource(m_state.m_selection), m_state, m_frame))
    {
        source->PreviewMessage();
        PreviewRecords& preview = m_state.m_preview;
        const PreviewResult result =
            ComposeMailPreview(std::move(preview.m_strPreviewMessage), preview, m_state.m_job.m_bStopProcess);
        // The bytes are not held while the mail is shown: the pane has its raw text.
        std::string().swap(preview.m_strPreviewMessage);
        m_frame.PreviewReady(result);
    }
    m_state.m_job.m_bStopProcess = false;
}

} // namespace velquin
