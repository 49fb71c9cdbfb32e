// How the jobs ended, the answers of the message boxes and the conversion log.
#pragma once

#include "records/LogHeader.h"
#include "records/SaveOutcome.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

struct ConversionOutcome
{
    int m_nMsgBoxResult = 0;  // 1 Yes or OK, 0 No
    int m_nMsgBoxButton = -1; // 2 after the No button
    bool m_bHasItemsToSave = false;
    bool m_bLogAvailable = false;
    bool m_bNavPagesEnabled = false;
    bool m_bSaveCompleted = true; // no unsaved scan result exists
    std::string m_strScanState;   // "ScanCompleted"
    std::string m_strSaveState;   // "SaveCompleted" or "SaveAborted"
    std::string m_strLogTime, m_strLogEndTime, m_strSaveTime;
    int64_t m_nLogFileSize = 0;
    int64_t m_nLogMailCount = 0;
    std::vector<LogHeader> m_arrLogHeader; // the conversion log, one row per scanned file or save line
    SaveOutcome m_saveOutcome;             // of the last save; reset when a save starts
};

} // namespace velquin
