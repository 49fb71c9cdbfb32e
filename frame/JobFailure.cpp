// The state and the words after a job that ended on an exception.
#include "frame/JobFailure.h"

#include "frame/ConversionLog.h"

#include <new>

namespace velquin
{

std::string JobFailureText(std::exception_ptr failure)
{
    if (!failure)
        return {};
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const std::bad_alloc&)
    {
        return "out of memory";
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
    }
    return "an unknown error";
}

std::string SettleFailedJob(ConversionState& state, int mode, std::exception_ptr failure)
{
    const std::string text = JobFailureText(failure);
    state.m_job.m_bStopProcess = false;
    state.m_job.m_nRunningMode = kModeNone;
    if (mode == kModeScan || mode == kModeSave)
        state.m_outcome.m_bHasItemsToSave = 1; // the scan and the save turned it off
    if (mode == kModeSave)
    {
        // What the save met before the error is logged as a finished save logs it; its counts are not
        // shown as a completed save's, since what it was writing when it ended is not complete.
        SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
        outcome.EndOnError(text);
        for (const SaveOutcomeLine& line : outcome.arrLines)
            AddSaveLogLine(state, SaveOutcomeLogLine(line));
        AddSaveLogLine(state, "Save ended: " + text);
        state.m_outcome.m_strSaveState = "SaveIncomplete";
    }
    return text;
}

} // namespace velquin
