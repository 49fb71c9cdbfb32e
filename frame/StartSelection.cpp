// The start dialog's selection rules.
#include "frame/StartSelection.h"

#include "frame/DefaultProfilePath.h"
#include "frame/FormatFileSize.h"
#include "frame/SettingsXml.h"
#include "state/MailClientTable.h"

#include <filesystem>

namespace velquin
{

ConvertRefusal ApplyConvert(ConversionState& state, int clientPosition, const SelectedFilesGridModel& grid)
{
    if (NoClientChosen(state.m_selection))
        return ConvertRefusal::NoClient;
    const int code = ClientCodeAt(clientPosition);
    state.m_selection.m_arrFindFiles.clear();
    state.m_selection.m_arrSelectedFiles.clear();
    state.m_selection.m_strSettingsXml.clear();

    const bool fileList =
        state.m_selection.m_bUseFileList || (state.m_selection.m_bFileChosen && !grid.Empty());
    if (fileList)
    {
        const std::vector<std::string> paths = grid.TickedPaths();
        if (paths.empty())
            return ConvertRefusal::NoMailbox;
        state.m_selection.m_bUseFileList = 1;
        state.m_selection.m_bFileChosen = 0;
        state.m_selection.m_bFilesChosen = 1;
        for (const std::string& path : paths)
            state.m_selection.m_arrSelectedFiles.push_back({std::string(), path});
        state.m_selection.m_strSettingsXml = BuildSettingsXml(code, std::string(), &paths);
    }
    else
    {
        if (state.m_selection.m_strSelectedPath.empty() ||
            state.m_selection.m_strSelectedPath == kNoDefaultPath)
            return ConvertRefusal::NoMailbox;
        state.m_selection.m_bFilesChosen = 0;
        state.m_selection.m_strSettingsXml = BuildSettingsXml(code, state.m_selection.m_strSelectedPath);
    }
    state.m_selection.m_nEmailClient = code;
    state.m_outcome.m_bHasItemsToSave = 0;
    return ConvertRefusal::None;
}

int ListFoundFiles(ConversionState& state, SelectedFilesGridModel& grid)
{
    int added = 0;
    for (const FindFiledetails& found : state.m_selection.m_arrFindFiles)
    {
        if (IsEmptySizeText(found.strSize) ||
            !state.m_selection.m_setListedFiles.insert(found.strPath).second)
            continue;
        grid.AddFileRow(found.strPath, found.strSize, false);
        ++added;
    }
    state.m_selection.m_setListedFiles.clear();
    state.m_selection.m_arrFindFiles.clear();
    return added;
}

bool AddChosenFileRow(ConversionState& state, SelectedFilesGridModel& grid)
{
    if (state.m_selection.m_strSelectedPath.empty())
        return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(state.m_selection.m_strSelectedPath, ec);
    if (ec)
        return false;
    for (const SelectedFileRow& row : grid.Rows())
        if (row.strPath == state.m_selection.m_strSelectedPath)
            return false;
    grid.AddFileRow(state.m_selection.m_strSelectedPath, FormatSizeText(size), true);
    return true;
}

} // namespace velquin
