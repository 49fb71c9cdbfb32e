// The record of what became of every item a save met: saved, saved with a named repair, left out by the
// filter, failed with a reason, or not saved because nothing saves its kind yet. The completion dialog
// and the conversion log are made from it, and a save is complete only when nothing was lost.
//
// Invariants (IsConsistent checks them):
//  1. Each count of a fate with lines (repaired, failed, unsupported) is the sum of nItems of its lines;
//     saved and filtered items have no line.
//  2. Lines are in the order the save met them.
#pragma once

#include "records/ItemRepair.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

// What became of one item of a save.
enum class ItemFate
{
    Saved,       // written as it was read
    Repaired,    // written, but something of it had to be repaired, cut or left out; its line names what
    Filtered,    // left out by the save filter, as the user asked
    Failed,      // not written; its line says what, where and why
    Unsupported, // not written: nothing saves items of its kind (yet); its line says which and why
};

// One line of the outcome's list.
struct SaveOutcomeLine
{
    ItemFate fate = ItemFate::Failed;
    int64_t nItems = 1;  // the items it stands for: a folder that could not be made stands for all its mails
    std::string strText; // what, where and why, in the log's wording
    std::vector<ItemRepair> arrRepairs; // a repaired item's repairs, by code (strText names them too)
};

struct SaveOutcome
{
    int64_t nSaved = 0;
    int64_t nRepaired = 0;
    int64_t nFiltered = 0;
    int64_t nFailed = 0;
    int64_t nUnsupported = 0;
    std::vector<SaveOutcomeLine> arrLines;
    bool bEndedOnError = false; // the save could not go on (a store that would not open...)
    std::string strError;       // the reason that ended it, naming the path
    // The attachments that a document output (RTF, HTML, PDF) cannot hold: saved as files beside their
    // documents, or not kept at all (each also a repair of its mail, which names it and why).
    int64_t nAttachmentsBeside = 0;
    int64_t nAttachmentsNotKept = 0;
    // The save ended before it reached every item, stopped by the user (bStopped) or by an error that
    // ended it (bEndedOnError): nNotReached of them were neither written nor counted otherwise.
    bool bStopped = false;
    int64_t nNotReached = 0;
    // Where the save wrote: the output folder, the PST file (the name it took), or the Microsoft 365
    // profile's mailbox.
    std::string strDestination;
    // What the user must know of where the output went that the counts do not say: a PST saved under
    // another name than the one asked for, and why. Each is one sentence.
    std::vector<std::string> arrNotes;

    // An item written as it was read.
    void ItemSaved() { nSaved += 1; }
    // An item written; with repairs it counts as repaired, its line naming the item (what) and each
    // repair (RepairText), and keeping the repairs.
    void ItemSaved(const std::string& what, const std::vector<ItemRepair>& repairs);
    void ItemFiltered() { nFiltered += 1; }
    // Items not written, with one line saying which, where and why.
    void ItemsFailed(const std::string& text, int64_t items = 1);
    // One item that could not be saved: which, where and why, in the log's wording.
    void ItemFailed(const std::string& what, const std::string& name, const std::string& folder,
                    const std::string& reason);
    // Items of a kind that nothing saves yet, with one line saying which and why.
    void ItemsUnsupported(const std::string& text, int64_t items = 1);
    // Ends the save on an error that names the path; the first reason is kept.
    void EndOnError(const std::string& reason);

    // The items written, repaired or not.
    int64_t Written() const { return nSaved + nRepaired; }
    // The items the save has dealt with, whatever became of them.
    int64_t Handled() const { return nSaved + nRepaired + nFiltered + nFailed + nUnsupported; }
    // Complete only when nothing was lost: no failure, no item of a kind that could not be saved, no
    // attachment left out, and the save neither ended early nor was stopped.
    bool Complete() const
    {
        return !bEndedOnError && !bStopped && nFailed == 0 && nUnsupported == 0 && nAttachmentsNotKept == 0;
    }
    // The texts of the lines of one fate, in order.
    std::vector<std::string> Lines(ItemFate fate) const;
    // Invariant 1.
    bool IsConsistent() const;

    // A point of the save, to take back what was written after it.
    struct Mark
    {
        int64_t nSaved = 0;
        int64_t nRepaired = 0;
        size_t nLines = 0;
    };
    Mark MarkNow() const { return {nSaved, nRepaired, arrLines.size()}; }
    // Everything written since the mark is lost (a PST that could not be completed is removed with all it
    // held): the items count as failed, the repaired ones keep their lines as failures, and one line
    // says how many were lost where and why.
    void LoseSince(const Mark& mark, const std::string& where, const std::string& why);
};

// The log's wording of a line: "Not saved: ...", "Saved with repairs: ...", "Not saved (not supported):
// ...".
std::string SaveOutcomeLogLine(const SaveOutcomeLine& line);

} // namespace velquin
