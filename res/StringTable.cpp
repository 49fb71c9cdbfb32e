// The string table. Rows are kept sorted by id so that a look-up is a binary search; a test checks the
// order and that no id appears twice.
#include "res/StringTable.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace velquin
{
namespace
{

// One row of the table, pairing an id with its text; Find searches an array of these rows by id.
struct StringEntry
{
    // The key that Find compares. A row placed out of id order can make the search miss it or a
    // neighbouring row, so a new row must go in at its place by number.
    int id;
    // Points at a string literal, which lives for the whole run. That is why GetResourceString can
    // hand out a view of it instead of a copy.
    const char* text;
};

// Built at compile time, so a look-up needs no set-up first. The ids have gaps (101 and 102 are
// absent, and 397 jumps to 57664), so the array cannot be indexed by id and is searched instead.
// Two ids may share a text, as 185 and 190 both read "Stop Process". Each is still its own row.
constexpr StringEntry kStrings[] = {
    {100, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {103, "Select Mailbox"},
    {104, "\nSelect Mailbox to Convert"},
    {105, "Save Converted File"},
    {106, "\nSave Converted File"},
    {109, "Home"},
    {110, "View"},
    {111, "Switch Reading Pane"},
    {112, "Log Report"},
    {113, "\nSwitch Reading Pane"},
    {114, "\nView Log Report"},
    {115, "Tools"},
    {116, "Update Wizard"},
    {117, "\nUpdate Wizard"},
    {123, "Help"},
    {124, "Help Topics"},
    {125, "\nView Help Topics"},
    {126, "Knowledge base"},
    {127, "\n View Knowledgebase Section"},
    {129, "Support"},
    {130, "\n View Support Section"},
    {131, "About"},
    {132, "Style"},
    {134, "Mail"},
    {137, "Importance"},
    {138, "Message Type"},
    {139, "Attachment"},
    {140, "From"},
    {141, "To"},
    {142, "Subject"},
    {143, "Date"},
    {144, "<Search>"},
    {145, "Another instance of this application is already running."},
    {147, "\nThe process can't be resumed from current stage.\nDo you want to stop it?"},
    {149, "File path"},
    {151, "Loading all items..."},
    {153, "Please wait while loading item..."},
    {154, "Size"},
    {155, "Modified"},
    {156, "Created"},
    {157, "Accessed"},
    {158, "\nPlease select an Outlook PST file."},
    {160, "GB"},
    {161, "MB"},
    {162, "KB"},
    {167, "Select \"MBX\" mail folder"},
    {168, "Select 'MacMBOX' mail folder"},
    {169, "Select 'AppleMail' folder"},
    {170, "Modify Visual Style"},
    {171, "Choose one of the following themes:\r\nOffice 2016 Colorful, Office 2016 White"},
    {172, "Select Source"},
    {173, "\nInvalid file for selected email client."},
    {174, "\nAre you sure you want to exit?"},
    {175, "Exit"},
    {185, "Stop Process"},
    {189, "\nProcess aborted by user."},
    {190, "Stop Process"},
    {191, "\nSelected mailbox converted successfully."},
    {192, "Conversion Complete"},
    {207, "Scanning completed on: "},
    {208, "Total mails :"},
    {209, "\nSelect a mailbox to convert."},
    {210, "Save"},
    {215, "From"},
    {216, "\nEmail address is invalid. Please re-enter email."},
    {218, "Select Destination Path"},
    {219, "PST File (*.PST)|*.PST||"},
    {220, "Login Failed"},
    {221, "\nInvalid login credentials.Login with valid credentials."},
    {224, "File Path"},
    {225, "File Size"},
    {226, "\nDo you want to stop the current process?"},
    {227, "Find Complete"},
    {228, "\nFind process complete. %d files found."},
    {229, "\nFind process complete. No files found."},
    {230, "\nSelect the mailbox file to be converted and then click 'Convert'."},
    {233, "\nThis action will clear the current selection. Do you want to select an Identity Folder?"},
    {235, "Select Identity"},
    {236, "\nSelect start date smaller than end date."},
    {237, "Filter"},
    {238, "Log Saved"},
    {239, "Invalid File"},
    {240, "\nSelect MBOX File"},
    {242, "\nThis action will clear the current file selection.\nDo you want to change email client?"},
    {243, "Reset Selection"},
    {244, "\nYou need to select mail client and the mailbox first."},
    {246, "\nFile can\'t be opened"},
    {249, "Log information saved at : "},
    {250, "Log File (*.TXT)|*.TXT||"},
    {252, "File selected:"},
    {253, "Size: "},
    {254, "Scanning started on: "},
    {255, "Total files processed:"},
    {256, "Total files selected:"},
    {267, "Invalid Profile"},
    {268, "\nSelected Outlook profile is not a valid Microsoft 365 profile."},
    {269, "\nNo Outlook profile configured.\nConfigure the Outlook profile using a Microsoft 365."},
    {270, "Configure Outlook Profile"},
    {271, "\nFailed to create Session Dispatch."},
    {272, "Outlook Profile List"},
    {273, "Save as PST."},
    {274, "Select this option if you want to save the converted mailbox as a new PST file."},
    {275, "Export to Existing Outlook Profile."},
    {276,
     "This option allows you to save the converted mailbox as a part of an existing MS Outlook profile."},
    {277,
     "This will not make any changes to the settings of your exisitng profile. If the selected profile is "
     "password protected, you will be asked to provide the password."},
    {278, "Export to Microsoft 365."},
    {279, "You can export the converted mailbox to your Microsoft 365 account using this option."},
    {280,
     "You need to have MS Office 2010 SP2 or higher version and an active internet connection to use this "
     "option."},
    {281, "Other Formats."},
    {282, "You can save the mails of the converted mailbox in other formats as well like MSG, EML, RTF, PDF, "
          "HTML"},
    {283, "All the mails are saved in the folder hierarchy similar to the mailbox folder structure."},
    {284, "Select Format"},
    {285, "\nSelect the format to save mail Items."},
    {286, "Profile Name"},
    {289, "\nNo MS Outlook Profile Found."},
    {290, "Profile"},
    {291, "Save"},
    {292, "\nEnter Outlook PST file password to proceed."},
    {293, "\nInvalid Outlook PST file selected. Select a valid Outlook PST file."},
    {294, "\nEnter correct password to save selected mailbox."},
    {295, "\nPrevious scan results will be lost.\nDo you want to scan the newly selected Identity?"},
    {297, "Scan Selected Identity"},
    {298, "Password Mismatch"},
    {306, "Calendar"},
    {307, "Day"},
    {308, "Work Week"},
    {309, "Week"},
    {310, "Month"},
    {311, "GoTo"},
    {312, "Contacts"},
    {313, "Tasks"},
    {314, "Calendar Folder:"},
    {315, "Contacts Folder:"},
    {316, "Task Folder :"},
    {317, "Due Date"},
    {381, "Select File"},
    {382, "\nThis action will clear the current selection. Do you want to select a new file?"},
    {383, "Find File"},
    {384, "Scan Selected File"},
    {385, "\nPrevious scan results will be lost. Do you want to scan the new file?"},
    {396, "Invalid Folder"},
    {397, "No file found for selected email client."},
    {57664, "\nAbout Velquin"},
    {60100, "Saving Completed"},
    {60101, "\nSelected mailbox items saved successfully."},
    {60102, "Items saved: "},
    {60103, "Items not saved (listed in the log report): "},
    {60104, "\nNo item was saved."},
    {60105, "The save ended early: "},
    {60106, "Open Containing Folder"},
    {60107, "\nThe folder could not be opened: "},
    {60108, "\nThe output folder could not be created: "},
    {60109, "Items left out by the filter: "},
    {60110, "\nThe log file could not be written: "},
    {60111, "Items saved with repairs (listed in the log report): "},
    {60112, "Folders and items of a kind not supported (listed in the log report): "},
    {60113, "View List"},
    {60114, "Save Details"},
    {60115, "Saved with repairs"},
    {60116, "Not saved"},
    {60117, "Not supported"},
    {60118, "Result"},
    {60119, "Items"},
    {60120, "Item and reason"},
    {60121, "Job Failed"},
    {60122, "\nThe job ended on an error and did not finish: "},
    {60123, "Read Error"},
    {60124, "\nThe mailbox could not be read to its end; the messages after the error are not listed: "},
};

// Returns the row whose id equals id exactly, or null. For example, id 104 stops at the row {104,
// ...} and matches. Id 102 stops at {103, ...}, which differs, so the result is null. Id 70000
// runs past the last row and is also null.
const StringEntry* Find(int id)
{
    // lower_bound gives the first row whose id is not less than the key. The comparator takes the
    // row first and the key second, the order lower_bound passes them. The answer is only right
    // while the rows ascend by id.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, int key) { return e.id < key; });
    // The end test comes first, so the past-the-end iterator is never dereferenced when id is
    // above every row's id.
    return it != std::end(kStrings) && it->id == id ? it : nullptr;
}

} // namespace

// The view refers to the table's own static text, so it stays valid after the call and needs no
// copy. An id the table lacks gives an empty view instead of an error.
std::string_view GetResourceString(int id)
{
    // The same search serves both GetResourceString and HasResourceString, so they cannot disagree
    // on which ids exist.
    const StringEntry* e = Find(id);
    // Building the view from a char pointer measures the text up to its terminating null. A
    // default view has length 0.
    return e ? std::string_view(e->text) : std::string_view();
}

// Answers by the search alone and never builds the text. No row in the table has empty text, so
// this gives the same answer as a non-empty GetResourceString.
bool HasResourceString(int id)
{
    return Find(id) != nullptr;
}

// Builds a new vector on each call, in array order and not re-sorted, so a row out of place or a
// repeated id shows in the result as it stands in the table.
std::vector<int> AllResourceStringIds()
{
    std::vector<int> ids;
    // Copies the ids only; the texts are not touched.
    for (const auto& e : kStrings)
        ids.push_back(e.id);
    return ids;
}

} // namespace velquin
