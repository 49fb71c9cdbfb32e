// Opening extracted files.
#include "views/ExtractedFileOpener.h"

#include "platform/TempFolders.h"

#include <memory>
#include <wx/mimetype.h>
#include <wx/utils.h>

namespace velquin
{

namespace fs = std::filesystem;

bool OpenExtractedFile(const fs::path& path)
{
    std::error_code ec;
    if (path.empty() || !IsInsidePrivateFolder(path) || !fs::is_regular_file(fs::symlink_status(path, ec)))
        return false;
    // The desktop's opener starts whether or not anything can show the file: ask first whether a
    // program is known for the type, so that a failure can be told.
    const std::string extension = path.extension().string();
    std::unique_ptr<wxFileType> type(extension.size() > 1 ? wxTheMimeTypesManager->GetFileTypeFromExtension(
                                                                wxString::FromUTF8(extension.substr(1)))
                                                          : nullptr);
    wxString command;
    if (!type ||
        !type->GetOpenCommand(&command, wxFileType::MessageParameters(wxString::FromUTF8(path.string()))) ||
        command.empty())
        return false;
    return wxLaunchDefaultApplication(wxString::FromUTF8(path.string()));
}

} // namespace velquin
