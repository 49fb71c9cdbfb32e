// Element records of the conversion state's lists.
#pragma once

#include "engine/MailRecords.h"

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

// How a save ended, for the "Saving Completed" dialog and the log: every item the save met is either
// saved, left out by the save filter, or failed with a line saying why.
struct SaveOutcome
{
    int64_t nSaved = 0;
    int64_t nFailed = 0;
    int64_t nFiltered = 0;
    std::vector<std::string> arrFailures; // one line per failed item: what, which file and offset, why
    bool bEndedOnError = false;           // the save could not go on (a store that would not open...)
    std::string strError;                 // the reason that ended it, naming the path

    // Counts one item that could not be saved and says which, where and why, in the log's wording.
    void ItemFailed(const std::string& what, const std::string& name, const std::string& folder,
                    const std::string& reason)
    {
        nFailed += 1;
        arrFailures.push_back(what + " \"" + name + "\" in folder \"" + folder + "\": " + reason);
    }

    // Complete only when nothing was lost.
    bool Complete() const { return !bEndedOnError && nFailed == 0; }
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
