// What the window does when a scan, load or save reports its end, as an ordered list of steps, so the
// order (load the first folder before or behind the "Conversion Complete" box) is fixed in one place
// and testable without a window.
#pragma once

#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"
#include "state/IFrameServices.h"

#include <string>
#include <vector>

namespace velquin
{

struct FrameStep
{
    enum Kind
    {
        ClearScanList,         // empty the scan list's grid
        ReselectInitialFolder, // select the recorded first folder again, which loads it at once
        PostSelectNextFolder,  // later: select the first folder below the scan root
        PostActivateNavPage,   // later: show the status bar's Save element
        ShowBox,               // a single-button information box
        SelectFirstMailRow,    // select the first mail row of the grid (starts its preview)
    };
    Kind kind;
    int captionId = 0;
    int textId = 0;
    std::string strDetail = {}; // put after the box's text: why, in the system's words
    bool bWarning = false;      // the box warns: something of the input was not taken

    friend bool operator==(const FrameStep&, const FrameStep&) = default;
};

// The steps for an end notice of the job that ran in jobMode (a WorkerMode). Writes the outcome texts
// ("ScanCompleted", "ScanAborted", "SaveAborted") into the state. A scan that found nothing
// (scanFoundItems false) ends with "No file found for selected email client." under "Invalid Folder",
// never with the success box, whatever folders it walked on the way; readProblem (InputReadProblem)
// follows it on a line of its own when the input could not be read. A stopped save shows no box: the
// window shows what it saved.
std::vector<FrameStep> PlanJobEnd(ConversionState& state, JobEnd end, int jobMode, bool hasMailRows,
                                  bool scanFoundItems, const std::string& readProblem = {});

// True when the scan put something to load or save below the scan root: a node that is not marked as
// holding nothing (a mailbox, a folder of messages, an address book, a calendar or task list). Folders
// that only hold other folders, or hold no message, are not enough.
bool ScanFoundItems(const FolderTreeModel& tree, TreeItem scanRoot);

} // namespace velquin
