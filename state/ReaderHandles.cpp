// Makes a reader's narrow handles from the conversion state: the stop flag, a progress sink that names the
// item in the dialog, and the sections a scan or view load fills.
#include "state/ReaderHandles.h"

#include "state/ConversionState.h"

namespace velquin
{

ReaderHandles ReaderHandlesOf(ConversionState& state, IFrameServices& frame)
{
    return {frame, state.m_job.m_bStopProcess,
            ProgressSink(
                [&state, &frame](const std::string& item)
                {
                    state.m_job.m_strProgressItem = item;
                    frame.StepProgress();
                })};
}

BrowseSections BrowseSectionsOf(ConversionState& state)
{
    return {state.m_job,
            state.m_scan,
            state.m_outcome,
            state.m_views,
            state.m_selection,
            state.m_preview,
            state.m_selection.m_bFilesPicked || state.m_selection.m_bFilesChosen};
}

} // namespace velquin
