// Which items a save keeps: the date range and the excluded senders of the filter dialog.
#pragma once

#include "platform/OleDate.h"

#include <set>
#include <string>
#include <vector>

namespace velquin
{

struct SaveFilter
{
    bool m_bApplyFilter = false;
    bool m_bDateFilter = false;
    OleDate m_dtFilterFrom, m_dtFilterTo;
    std::vector<std::string> m_arrExcludedSenders;
    std::set<std::string> m_setExcludedSenders;
    // No m_bSkipItem: the verdict on a message is CMailboxEngine::ApplySaveFilter's result, carried with
    // that message, since the save's workers filter several messages at once.
};

} // namespace velquin
