// The state of the whole conversion, held as one section per concern, each in a header named after it
// (state/SourceSelection.h, JobProgress.h, ScanRecords.h, CurrentMessage.h, PreviewRecords.h,
// OutputChoices.h, SaveFilter.h, ConversionOutcome.h, ItemViewsState.h): the chosen client and files, the
// running job, the scanned folder records, the message just read, the preview, the output choices, the save
// filter, the outcomes and the records of the calendar, contact and task views. The main frame owns one; a
// worker gets the whole state or only the sections it uses. No lock guards it: the UI thread waits in a modal
// dialog while a worker writes it. The fields both sides touch at once, the stop request and the running
// mode, are atomic.
//
// Windows, dialogs and store sessions are not here: they belong to the frame and the savers.
#pragma once

#include "state/ConversionOutcome.h"
#include "state/CurrentMessage.h"
#include "state/ItemViewsState.h"
#include "state/JobProgress.h"
#include "state/OutputChoices.h"
#include "state/PreviewRecords.h"
#include "state/SaveFilter.h"
#include "state/ScanRecords.h"
#include "state/SourceSelection.h"

#include <string>

namespace velquin
{

class ConversionState
{
public:
    SourceSelection m_selection;
    JobProgress m_job;
    ScanRecords m_scan;
    CurrentMessage m_message;
    PreviewRecords m_preview;
    OutputChoices m_output;
    SaveFilter m_filter;
    ConversionOutcome m_outcome;
    ItemViewsState m_views;

    // Makes a subject into a file name (every character unsafe in a file name becomes "_"), leaves the
    // result in m_output.m_strItemFileName and returns it.
    std::string SanitizeFileName(const std::string& name);
};

} // namespace velquin
