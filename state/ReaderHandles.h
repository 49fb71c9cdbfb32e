// The narrow handles a source's reader takes instead of the whole conversion state, so that what it may
// touch is plain from its signature: for its reads for a save the stop flag and a progress sink (what it
// reads it hands to the save, which counts it); for a scan and a view load, besides, the sections those
// fill.
#pragma once

#include "platform/ProgressSink.h"
#include "state/ConversionOutcome.h"
#include "state/IFrameServices.h"
#include "state/ItemViewsState.h"
#include "state/JobProgress.h"
#include "state/PreviewRecords.h"
#include "state/ScanRecords.h"
#include "state/SourceSelection.h"

#include <atomic>

namespace velquin
{

class ConversionState;

// What a reader's reads use.
struct ReaderHandles
{
    IFrameServices& frame;         // log rows and warnings, tree nodes, progress reports
    const std::atomic<bool>& stop; // the user's stop request: a walk, a download or a save ends at it
    ProgressSink progress;         // a save's progress through a node's items
};

// What a scan builds, a view load fills and a preview reads.
struct BrowseSections
{
    JobProgress& job;       // the phase and folder text of the progress dialog
    ScanRecords& scan;      // the tree's records and the label index; the selected node
    ConversionOutcome& log; // the facts of the scan's log rows (start time, size, mail count)
    ItemViewsState& views;  // the calendar, contacts and tasks views a load fills
    // The chosen client and folder a scan walks (the depths of its folders count from the chosen one),
    // and what the scan finds of them that the later loads and the save go by: the Apple Mail layout,
    // the profile's preference file.
    SourceSelection& selection;
    PreviewRecords& preview; // the row a preview reads (the mailbox engine fills the pane's fields)
    bool bFileNames = false; // the scan runs on chosen files: a node's progress text is its file name
};

// The handles over state: a save's progress names the item in the dialog and steps its activity bar.
ReaderHandles ReaderHandlesOf(ConversionState& state, IFrameServices& frame);
BrowseSections BrowseSectionsOf(ConversionState& state);

} // namespace velquin
