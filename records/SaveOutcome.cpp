// The save's record of what became of each item.
#include "records/SaveOutcome.h"

namespace velquin
{

// With no repairs the item counts only as saved and gets no line; otherwise it adds one Repaired
// line for one item, reading "what: repair; repair".
void SaveOutcome::ItemSaved(const std::string& what, const std::vector<ItemRepair>& repairs)
{
    if (repairs.empty())
    {
        nSaved += 1;
        return;
    }
    std::string text = what + ": ";
    for (size_t i = 0; i < repairs.size(); ++i)
        text += (i ? "; " : "") + RepairText(repairs[i]);
    nRepaired += 1;
    arrLines.push_back({ItemFate::Repaired, 1, std::move(text), repairs});
}

void SaveOutcome::ItemsFailed(const std::string& text, int64_t items)
{
    nFailed += items;
    arrLines.push_back({ItemFate::Failed, items, text, {}});
}

// Builds one failed line such as `Event "Lunch" in folder "Calendar": reason` that counts one
// item.
void SaveOutcome::ItemFailed(const std::string& what, const std::string& name, const std::string& folder,
                             const std::string& reason)
{
    ItemsFailed(what + " \"" + name + "\" in folder \"" + folder + "\": " + reason);
}

void SaveOutcome::ItemsUnsupported(const std::string& text, int64_t items)
{
    nUnsupported += items;
    arrLines.push_back({ItemFate::Unsupported, items, text, {}});
}

void SaveOutcome::EndOnError(const std::string& reason)
{
    // Later calls only set the flag, so strError keeps the reason that ended the save first.
    bEndedOnError = true;
    if (strError.empty())
        strError = reason;
}

std::vector<std::string> SaveOutcome::Lines(ItemFate fate) const
{
    std::vector<std::string> texts;
    for (const SaveOutcomeLine& line : arrLines)
        if (line.fate == fate)
            texts.push_back(line.strText);
    return texts;
}

bool SaveOutcome::IsConsistent() const
{
    int64_t repaired = 0, failed = 0, unsupported = 0;
    for (const SaveOutcomeLine& line : arrLines)
    {
        // A negative count, or any line for a fate that should have none (Saved, Filtered), breaks
        // invariant 1 at once.
        if (line.nItems < 0)
            return false;
        switch (line.fate)
        {
        case ItemFate::Repaired:
            repaired += line.nItems;
            break;
        case ItemFate::Failed:
            failed += line.nItems;
            break;
        case ItemFate::Unsupported:
            unsupported += line.nItems;
            break;
        case ItemFate::Saved:
        case ItemFate::Filtered:
            return false;
        }
    }
    return repaired == nRepaired && failed == nFailed && unsupported == nUnsupported && nSaved >= 0 &&
           nFiltered >= 0;
}

void SaveOutcome::LoseSince(const Mark& mark, const std::string& where, const std::string& why)
{
    // The counts are compared with the mark. If nothing was written since the mark, the method
    // returns and changes nothing.
    const int64_t saved = nSaved - mark.nSaved;
    const int64_t repaired = nRepaired - mark.nRepaired;
    if (saved <= 0 && repaired <= 0)
        return;
    // Each repaired line written since the mark becomes a failure, and its item moves from
    // nRepaired to nFailed.
    for (size_t i = mark.nLines; i < arrLines.size(); ++i)
        if (arrLines[i].fate == ItemFate::Repaired)
        {
            arrLines[i].fate = ItemFate::Failed;
            arrLines[i].strText += " (lost with " + where + ")";
        }
    // Example: mark at 10 saved and 2 repaired, now 13 and 3. Then saved is 3 and repaired is 1,
    // the counts go back to 10 and 2, nFailed gains 1 here, and ItemsFailed adds the other 3 with
    // one line.
    nSaved -= saved;
    nRepaired -= repaired;
    nFailed += repaired;
    if (saved > 0)
        ItemsFailed(std::to_string(saved) + (saved == 1 ? " item" : " items") + " written into " + where +
                        " lost with it: " + why,
                    saved);
}

std::string SaveOutcomeLogLine(const SaveOutcomeLine& line)
{
    switch (line.fate)
    {
    case ItemFate::Repaired:
        return "Saved with repairs: " + line.strText;
    case ItemFate::Unsupported:
        return "Not saved (not supported): " + line.strText;
    // Failed lines and any other fate not named above fall through to the "Not saved:" wording.
    case ItemFate::Saved:
    case ItemFate::Filtered:
    case ItemFate::Failed:
        break;
    }
    return "Not saved: " + line.strText;
}

} // namespace velquin
