// What the progress dialog shows, kept apart from the window so that the texts, the cuts and the bar's
// wrap can be checked without a display. The dialog feeds it the reports of its worker and copies its
// three lines and the bar position into its controls.
#pragma once

#include "state/ConversionState.h"

#include <cstdint>
#include <string>

namespace velquin
{

// The items a folder load has handed to the view so far, the one count both the progress dialog and
// the status bar show: the cards, events or tasks of a contacts, calendar or task folder, else the mail
// rows sent to the grid.
int64_t LoadedItemCount(const ConversionState& state);

class ProgressModel
{
public:
    // The bar runs from 0 to kBarRange. A save that knows how many items it holds shows the fraction of
    // them it has handled; otherwise the bar starts over when it passes the end: it shows activity, not a
    // fraction, as a scan or a load knows no total in advance.
    static constexpr int kBarRange = 1000;
    // Item texts are cut to this many characters before anything else, and while saving to the shorter
    // cut followed by "...". Cuts fall on whole code points, never inside a UTF-8 sequence.
    static constexpr size_t kItemCut = 70;
    static constexpr size_t kSavingItemCut = 50;

    // In preview form only "Please wait while loading item..." is shown; no bar and no Stop.
    explicit ProgressModel(bool previewForm = false);

    // A worker's progress report: phase 1 scanning, 2 reading items (loadedItems of them so far,
    // LoadedItemCount), 3 saving (savedItems handled of savedTotal, which is -1 while still counted); any
    // other phase moves only the bar.
    void OnProgressUpdate(int phase, const std::string& folder, const std::string& item,
                          int64_t loadedItems = 0, int64_t savedItems = 0, int64_t savedTotal = -1);
    // One bar step without texts; the item line is emptied.
    void OnProgressStep();

    bool IsPreviewForm() const { return m_bPreviewForm; }
    const std::string& StatusLine() const { return m_strStatus; }
    const std::string& FolderLine() const { return m_strFolder; }
    const std::string& ItemLine() const { return m_strItem; }
    int BarPosition() const { return m_nBarPosition; }
    // Reports of the item-reading phase; not reset between the folders of one job.
    int StepCounter() const { return m_nStepCounter; }

private:
    void StepBar();

    bool m_bPreviewForm;
    std::string m_strStatus;
    std::string m_strFolder;
    std::string m_strItem;
    int m_nBarPosition = 0;
    int m_nBarStep = 5; // the dialog starts with steps of 5; every report sets steps of 1
    int m_nStepCounter = 0;
};

} // namespace velquin
