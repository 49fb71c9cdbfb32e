// Element records of the conversion state's lists.
#pragma once

#include "engine/MailRecords.h"
#include "frame/SaveOutcome.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

// The tree items chosen for saving, in tree order.
using SaveFoldersArray = std::vector<TreeItem>;

// An attachment of the appointment being saved.
struct AttachmentBasicInfo
{
    std::string strName;
    std::string strPath;
};

// An attachment of the previewed message.
struct totalAttachment
{
    std::string strName;
    std::string strPath;
};

// A chosen or listed mailbox file.
struct SelectedFolderFile
{
    std::string strText; // empty when the list was restored from the resume file
    std::string strPath;
};

// A folder record of the Claws Mail and MBX sources.
struct Filedetail
{
    std::string strFolderName;
    std::string strFolderPath;
    int64_t nValue = 0;
    std::vector<MailItemDetail> arrItems;
};

// A file found by the file search.
struct FindFiledetails
{
    std::string strPath;
    std::string strSize;
};

// A folder of the calendar, contact or task pane.
struct OutlookShortcutBarFoldersDetails
{
    TreeItem hItem = 0;
    std::string strDisplayName;
};

struct PstFolderInfo
{
    std::string strText;
};

// One row of the conversion log: the file, its size, when its scan started and ended, and its mail count.
// A line that is not a scanned file (a save's failure) is kept whole in m_strFile with the rest empty.
struct LogHeader
{
    std::string m_strFile;
    std::string m_strSize;
    std::string m_strStart;
    std::string m_strEnd;
    std::string m_strSpare;
    std::string m_strMails;
};

} // namespace velquin
