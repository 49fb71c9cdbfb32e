// The mail client and the files chosen in the start dialog. Set by the window before a job starts;
// workers read it.
#pragma once

#include "records/FindFiledetails.h"
#include "records/SelectedFolderFile.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace velquin
{

struct SourceSelection
{
    int m_nEmailClient = -1;       // client code 1-18; -1 none
    std::string m_strClientFamily; // "MBOX File", "MBX File", "MacMBOX", ...
    std::string m_strClientName;   // display name of the client, second field of the log line
    std::string m_strSelectedPath; // the folder or file chosen in the start dialog
    std::string m_strInstallPath;  // folder of "Setting.xml"
    std::string m_strSettingsXml;  // the resume text of the current selection
    bool m_bUseFileList = false;   // the mailboxes are m_arrSelectedFiles, not m_strSelectedPath
    bool m_bFileChosen = false;    // the single path is a file picked with Select File
    bool m_bFilesPicked = false;
    bool m_bSecondaryClient = false; // Eudora, Mulberry, SeaMonkey or Netscape
    std::vector<SelectedFolderFile> m_arrSelectedFiles;
    std::vector<SelectedFolderFile> m_arrSearchResults;
    std::vector<FindFiledetails> m_arrFindFiles;
    std::set<std::string> m_setListedFiles;
    int64_t m_nSelectedFileCount = 0; // "Total files selected:"
    int m_nValidMailbox = -1;         // outcome of the mailbox-file check
    // The chosen files the check could not read, each "path: the system's reason".
    std::vector<std::string> m_arrUnreadableFiles;
    std::string m_strFileState; // "Valid File" or "Invalid File"
    std::string m_strPrefsPath; // the profile's preference file

    // The client chosen in the start dialog: its code (state/MailClientTable.h), kClientNone (0) for the
    // no-client choice, -1 before any choice. Everything the program does differently for a client is
    // read through the client table from this one value.
    int m_nChosenClient = -1;
    bool m_bFilesChosen = false; // not a client: the scan runs on chosen files
    // What the scan of an Apple Mail folder found: it holds mbox files, not .emlx files.
    bool m_bAppleMailAsMbox = false;
};

} // namespace velquin
