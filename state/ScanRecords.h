// The records a scan builds and the tree items of the folder tree that name them. They belong to one
// selection: a new selection starts from an empty section, so nothing kept here outlives its scan.
#pragma once

#include "records/Filedetail.h"
#include "records/FolderEmlFiles.h"
#include "records/GmailLabelRecords.h"
#include "records/MailRecords.h"
#include "records/OutlookShortcutBarFoldersDetails.h"
#include "records/ScannedInputs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velquin
{

struct ScanRecords
{
    TreeItem m_hScanRootItem = 0;
    TreeItem m_hInitialFolderItem = 0; // the Inbox, else the sent folder
    TreeItem m_hSelectedFolderItem = 0;
    TreeItem m_hPreviewFolderItem = 0;
    TreeItem m_hInsertParentItem = 0;
    TreeItem m_hLastInsertedItem = 0;
    bool m_bInsertUnderParent = false;
    std::optional<stParentChildRelationShip> m_pSelectedFolder; // record of the selected node
    int m_nSelectedFolderKind = 0;
    std::string m_strSelectedFolderLabel;
    std::vector<stParentChildHierarchy> m_arrHierarchy;
    std::vector<stParentChildRelationShip> m_arrRelations;
    std::vector<BasicInfo> m_arrBasicInfo;
    std::vector<LogDetails> m_arrLogDetails;
    std::vector<stRemoveOne> m_arrRemoveOne;
    std::vector<Filedetail> m_arrFileDetails;
    std::vector<std::string> m_arrFolderWorkList;
    std::vector<std::string> m_arrMessageFiles;
    std::vector<OutlookShortcutBarFoldersDetails> m_arrCalendarFolders;
    std::vector<OutlookShortcutBarFoldersDetails> m_arrContactFolders;
    std::vector<OutlookShortcutBarFoldersDetails> m_arrTaskFolders;
    int m_nMaxFolderDepth = 0; // greatest separator count among the collected folders
    int m_nMinFolderDepth = 0; // separator count of the chosen base folder
    int64_t m_nMailboxSize = 0;
    int m_nTotalMails = 0;                 // messages read from the folder just loaded
    int64_t m_nLinksPassedOver = 0;        // links below the chosen folder that the scan did not follow
    GmailLabelIndex m_labelIndex;          // the label-scanned mbox files of the scan
    FolderEmlFileList m_lstFolderEmlFiles; // the message files of each MBX-family folder
    ScannedInputs m_inputs;                // what the scan saw, for the save to compare with
};

} // namespace velquin
