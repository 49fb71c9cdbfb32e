// What a save writes and where: chosen in the output dialogs, then read and advanced by the savers.
#pragma once

#include "records/MailRecords.h"

#include <string>
#include <vector>

namespace velquin
{

// Output kinds of a save.
enum OutputType : int
{
    kOutputNone = 0,
    kOutputEml = 5,
    kOutputMsg = 6,
    kOutputPst = 7, // a new PST or an existing profile
    kOutputOffice365 = 8,
    kOutputRtf = 9,
    kOutputHtml = 10,
    kOutputPdf = 11,
};

// The tree items chosen for saving, in tree order.
using SaveFoldersArray = std::vector<TreeItem>;

struct OutputChoices
{
    int m_nOutputType = kOutputNone;
    bool m_bNewPst = false;
    bool m_bBrowseForFolder = true;
    std::string m_strOutputFolder;
    std::string m_strTargetPst;
    std::string m_strPstPassword; // never logged or written anywhere
    std::string m_strM365Profile;
    // The last choice of the profile dialog: a profile's PST, else a browsed PST.
    bool m_bSaveToProfile = false;
    std::string m_strOutlookVersion;
    int m_nPstIndex = 0;
    bool m_bAutoSplitPst = true;
    int m_nSplitCheckStep = 1;
    int m_nSavedItemCount = 0;
    bool m_bRdoAvailable = true;
    SaveFoldersArray m_arrSaveFolders;
    std::vector<std::string> m_arrPathParts; // output folder names of the folder being saved, innermost first
    std::vector<std::string> m_arrSaveWorkList;
    std::string m_strItemFileName; // file-name text of the current output item
    int m_nPdfTextX = 0, m_nPdfTextY = 0;
    unsigned m_nSaveThreads = 0; // worker threads of a save; 0: one per core (SaveThreadCount)
};

} // namespace velquin
