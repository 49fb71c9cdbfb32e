// The rules of the "Choose Destination" dialog: a Browse that succeeded enables Save, Save makes the dated
// output folder "Converted Data(...)" under the chosen folder, and closing the window cancels.
#pragma once

#include "state/ConversionState.h"

#include <optional>
#include <string>

namespace velquin
{

class CSaveDestination
{
public:
    static constexpr int kBrowseTitle = 218, kPstFilter = 219;
    static constexpr int kSaveCaption = 210, kFolderFailedText = 60108;

    // Opens the dialog with the destination of the last save (lastDestination) offered, ready for Save,
    // when a folder is asked for and that folder still exists; otherwise with nothing chosen and Save
    // disabled. The choice result starts at -1.
    explicit CSaveDestination(ConversionState& state, const std::string& lastDestination = {});

    // The outcome of Browse: the chosen folder (or PST file), nullopt when cancelled. Each Browse
    // disables Save until it succeeds.
    void Browsed(const std::optional<std::string>& path);
    // The path as the user types it into the path box: Save takes it (blanks around it dropped) once it
    // is not empty.
    void Typed(const std::string& text);
    bool SaveEnabled() const { return m_bSaveEnabled; }
    const std::string& ShownPath() const { return m_strShown; }

    // Save: for new output, creates the dated folder under the chosen one (and the chosen folders that do
    // not exist yet) and leaves its path in m_strOutputFolder. False when no path is chosen (failedPath
    // stays empty) or a folder could not be created (failedPath names the dated folder, failure which
    // folder failed and the system's reason); the dialog then stays open and says so (nothing is saved
    // into a folder that is not there).
    bool Save(std::string& failedPath, std::string* failure = nullptr);
    // The window's close button: no destination, choice result -1.
    void Close();
    // The folder the user chose, before Save put the dated folder below it: the destination to offer
    // next time. Empty until Save succeeded.
    const std::string& ChosenDestination() const { return m_strChosen; }

    int m_nChoiceResult = -1;

private:
    ConversionState& m_state;
    std::string m_strShown;
    std::string m_strChosen;
    bool m_bSaveEnabled = false;
};

// The destination of the last save, kept per user (LastDestination of the program's user key); empty
// when none is kept.
std::string ReadLastDestination();
// False when the settings file cannot be written: the destination is then offered no more than now.
bool WriteLastDestination(const std::string& folder);

} // namespace velquin
