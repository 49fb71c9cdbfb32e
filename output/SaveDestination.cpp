// The rules of the destination dialog.
#include "output/SaveDestination.h"

#include "output/ConvertedDataFolder.h"
#include "platform/CRegistry.h"

namespace velquin
{

namespace
{

constexpr const char* kLastDestinationValue = "LastDestination";

} // namespace

CSaveDestination::CSaveDestination(ConversionState& state, const std::string& lastDestination)
    : m_state(state)
{
    // A folder that has gone since (a removed stick, a deleted folder) is not offered: Browse it is.
    std::error_code ec;
    // The error_code overload makes an unreachable path count as gone rather than throw; the offer
    // goes through Typed, so it is trimmed and enables Save like typed text.
    if (m_state.m_output.m_bBrowseForFolder && !lastDestination.empty() &&
        std::filesystem::is_directory(lastDestination, ec))
        Typed(lastDestination);
}

void CSaveDestination::Browsed(const std::optional<std::string>& path)
{
    m_bSaveEnabled = false;
    // A cancelled or empty Browse leaves Save disabled but keeps the earlier folder in the state
    // and in the box.
    if (!path || path->empty())
        return;
    m_state.m_output.m_strOutputFolder = *path;
    m_strShown = *path;
    m_bSaveEnabled = true;
}

void CSaveDestination::Typed(const std::string& text)
{
    m_strShown = text;
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    // Example: "  /data/out \t" is shown as typed but stored as "/data/out"; text of blanks only
    // stores an empty folder and disables Save.
    m_state.m_output.m_strOutputFolder =
        first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    m_bSaveEnabled = !m_state.m_output.m_strOutputFolder.empty();
}

bool CSaveDestination::Save(std::string& failedPath, std::string* failure)
{
    if (!m_bSaveEnabled)
        return false;
    // Copied before the dated folder replaces m_strOutputFolder, so ChosenDestination stays the
    // folder the user picked.
    const std::string chosen = m_state.m_output.m_strOutputFolder;
    if (m_state.m_output.m_bNewPst)
    {
        std::string timeText;
        const std::filesystem::path folder =
            MakeConvertedDataFolder(m_state.m_output.m_strOutputFolder, timeText, failure);
        if (folder.empty())
        {
            // failedPath names the dated folder the same way, from the time text, for the dialog's
            // message.
            failedPath = (std::filesystem::path(m_state.m_output.m_strOutputFolder) /
                          ("Converted Data(" + timeText + ")"))
                             .string();
            return false;
        }
        m_state.m_outcome.m_strSaveTime = timeText;
        m_state.m_output.m_strOutputFolder = folder.string();
    }
    m_strChosen = chosen;
    m_nChoiceResult = 1;
    return true;
}

void CSaveDestination::Close()
{
    // Clearing the folder leaves no destination for the save to use.
    m_state.m_output.m_strOutputFolder.clear();
    m_nChoiceResult = -1;
}

std::string ReadLastDestination()
{
    CRegistry key;
    std::string folder;
    if (key.Open(RegRoot::CurrentUser, kProductKey, RegAccess::Read))
        key.ReadString(kLastDestinationValue, folder);
    return folder;
}

bool WriteLastDestination(const std::string& folder)
{
    CRegistry key;
    // Create runs first, and the write only if it succeeded.
    return key.Create(RegRoot::CurrentUser, kProductKey) && key.WriteString(kLastDestinationValue, folder);
}

} // namespace velquin
