// The dated output folder of a save of new files or a new PST: "Converted Data(03-Mar-2026 14.05.09)"
// under the chosen destination.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace velquin
{

// The time text of the folder name, "%d-%b-%Y %H.%M.%S" with English month names whatever the locale.
// The 24-hour clock keeps saves twelve hours apart in folders of their own.
std::string ConvertedDataTimeText(const std::tm& local);

// destination / "Converted Data(" + time text + ")".
std::filesystem::path ConvertedDataFolderPath(const std::filesystem::path& destination, const std::tm& local);

// Creates the folder for the current local time, and the folders of destination that do not exist yet,
// and returns its path; empty when it cannot be created. The time text is left in timeText; when failure
// is given it says which folder could not be made and the system's reason ("/mnt/out: Read-only file
// system"). A link standing where the dated folder should be is refused, never followed.
std::filesystem::path MakeConvertedDataFolder(const std::filesystem::path& destination, std::string& timeText,
                                              std::string* failure = nullptr);

} // namespace velquin
