// Texts and bar of the progress dialog.
#include "scan/ProgressModel.h"

#include "platform/TextConv.h"
#include "res/StringTable.h"

#include <algorithm>

namespace velquin
{

ProgressModel::ProgressModel(bool previewForm) : m_bPreviewForm(previewForm)
{
    if (m_bPreviewForm)
        m_strItem = std::string(GetResourceString(IDS_LOADING_ITEM));
}

void ProgressModel::StepBar()
{
    m_nBarPosition += m_nBarStep;
    if (m_nBarPosition > kBarRange)
        m_nBarPosition = 0;
}

int64_t LoadedItemCount(const ConversionState& state)
{
    const int kind = state.m_scan.m_pSelectedFolder ? state.m_scan.m_pSelectedFolder->nKind : kFolderMail;
    switch (kind)
    {
    case kFolderContacts:
        return int64_t(state.m_views.m_arrContacts.size());
    case kFolderCalendar:
        return int64_t(state.m_views.m_arrCalendarItems.size());
    case kFolderTasks:
        return int64_t(state.m_views.m_arrTasks.size());
    default:
        return state.m_job.m_nItemsLoaded;
    }
}

void ProgressModel::OnProgressUpdate(int phase, const std::string& folder, const std::string& item,
                                     int64_t loadedItems, int64_t savedItems, int64_t savedTotal)
{
    const std::string itemText(Utf8PrefixChars(item, kItemCut));
    m_nBarStep = 1;
    if (phase == 3 && savedTotal > 0)
        m_nBarPosition = int(std::min<int64_t>(savedItems, savedTotal) * kBarRange / savedTotal);
    else if (phase == 3 && savedTotal == 0)
        m_nBarPosition = kBarRange;
    else
        StepBar();
    switch (phase)
    {
    case 1:
        m_strStatus = std::string(GetResourceString(IDS_LOADING_ALL_ITEMS));
        break;
    case 2:
        ++m_nStepCounter;
        m_strStatus = "Please wait while items are loaded...";
        m_strFolder = "Processing folder:  " + folder;
        // The items the view has, as its status bar counts them: a count of these reports would say
        // how often the worker reported, which its pacing decides.
        m_strItem = "Total items processed:  " + std::to_string(loadedItems);
        break;
    case 3:
        m_strStatus = "Please wait while items are saved...";
        if (savedTotal >= 0)
            m_strStatus += "  " + std::to_string(std::min(savedItems, savedTotal)) + " of " +
                           std::to_string(savedTotal) + " items";
        m_strFolder = "Processing folder:  " + folder;
        if (!itemText.empty())
        {
            if (Utf8Length(itemText) > kSavingItemCut)
                m_strItem =
                    "Saving items:  " + std::string(Utf8PrefixChars(itemText, kSavingItemCut)) + "...";
            else
                m_strItem = "Saving items:  " + itemText;
        }
        break;
    default:
        break;
    }
}

void ProgressModel::OnProgressStep()
{
    if (m_nStepCounter < kBarRange)
    {
        ++m_nStepCounter;
        StepBar();
    }
    else
    {
        m_nStepCounter = 0;
        m_nBarPosition = 0;
    }
    m_strItem.clear();
}

} // namespace velquin
