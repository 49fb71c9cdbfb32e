// The ribbon's customisation and its settings.
#include "frame/RibbonCustomization.h"

#include "frame/WorkspaceSettings.h"

#include <algorithm>
#include <charconv>

namespace velquin
{
namespace
{

// Value names in the window layout's settings.
constexpr const char* kQuickAccessValue = "QuickAccessCommands";
constexpr const char* kHiddenCategoriesValue = "HiddenRibbonCategories";
constexpr const char* kMinimizedValue = "RibbonMinimized";

bool IsHideable(int label)
{
    const auto& labels = HideableCategories();
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

bool IsCandidate(int command)
{
    return QuickAccessLabel(command) != 0;
}

} // namespace

const std::vector<RibbonCommandInfo>& QuickAccessCandidates()
{
    // Every command of the Home, View, Tools and Help categories, and Options itself.
    static const std::vector<RibbonCommandInfo> kCandidates = {
        {104, 103}, {106, 105}, {108, 175}, {113, 111},   {114, 112},     {117, 116},
        {125, 124}, {127, 126}, {130, 129}, {57664, 131}, {32866, 60125},
    };
    return kCandidates;
}

int QuickAccessLabel(int command)
{
    for (const RibbonCommandInfo& info : QuickAccessCandidates())
        if (info.nCommand == command)
            return info.nLabel;
    return 0;
}

const std::vector<int>& HideableCategories()
{
    static const std::vector<int> kLabels = {110, 115, 306, 123};
    return kLabels;
}

std::string FormatCommandList(const std::vector<int>& commands)
{
    std::string text;
    for (int command : commands)
    {
        if (!text.empty())
            text += ',';
        text += std::to_string(command);
    }
    return text;
}

std::vector<int> ParseCommandList(const std::string& text, bool (*known)(int))
{
    std::vector<int> commands;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find(',', start), text.size());
        std::string_view item(text.data() + start, end - start);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        int command = 0;
        const auto [stop, ec] = std::from_chars(item.data(), item.data() + item.size(), command);
        if (!item.empty() && ec == std::errc() && stop == item.data() + item.size() && known(command) &&
            std::find(commands.begin(), commands.end(), command) == commands.end())
            commands.push_back(command);
        start = end + 1;
    }
    return commands;
}

bool RibbonCustomization::AddQuickAccess(int command)
{
    if (!IsCandidate(command) || HasQuickAccess(command))
        return false;
    m_arrQuickAccess.push_back(command);
    return true;
}

bool RibbonCustomization::RemoveQuickAccess(size_t index)
{
    if (index >= m_arrQuickAccess.size())
        return false;
    m_arrQuickAccess.erase(m_arrQuickAccess.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool RibbonCustomization::MoveQuickAccess(size_t index, int step)
{
    if ((step != -1 && step != 1) || index >= m_arrQuickAccess.size())
        return false;
    if ((step == -1 && index == 0) || (step == 1 && index + 1 == m_arrQuickAccess.size()))
        return false;
    std::swap(m_arrQuickAccess[index], m_arrQuickAccess[index + step]);
    return true;
}

bool RibbonCustomization::ToggleQuickAccess(int command)
{
    const auto at = std::find(m_arrQuickAccess.begin(), m_arrQuickAccess.end(), command);
    if (at == m_arrQuickAccess.end())
        return AddQuickAccess(command);
    m_arrQuickAccess.erase(at);
    return true;
}

bool RibbonCustomization::HasQuickAccess(int command) const
{
    return std::find(m_arrQuickAccess.begin(), m_arrQuickAccess.end(), command) != m_arrQuickAccess.end();
}

bool RibbonCustomization::SetCategoryShown(int label, bool shown)
{
    if (!IsHideable(label))
        return false;
    auto& hidden = m_arrHiddenCategories;
    hidden.erase(std::remove(hidden.begin(), hidden.end(), label), hidden.end());
    if (!shown)
    {
        hidden.push_back(label);
        // Kept in the ribbon's order, so that equal customisations compare equal.
        const auto& order = HideableCategories();
        std::sort(
            hidden.begin(), hidden.end(),
            [&](int a, int b)
            { return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b); });
    }
    return true;
}

bool RibbonCustomization::IsCategoryShown(int label) const
{
    return std::find(m_arrHiddenCategories.begin(), m_arrHiddenCategories.end(), label) ==
           m_arrHiddenCategories.end();
}

RibbonCustomization ReadRibbonCustomization()
{
    RibbonCustomization customization;
    customization.m_arrQuickAccess =
        ParseCommandList(ReadWorkspaceString(kQuickAccessValue, ""), IsCandidate);
    for (int label : ParseCommandList(ReadWorkspaceString(kHiddenCategoriesValue, ""), IsHideable))
        customization.SetCategoryShown(label, false);
    customization.m_bMinimized = ReadWorkspaceDword(kMinimizedValue, 0) != 0;
    return customization;
}

bool WriteRibbonCustomization(const RibbonCustomization& customization)
{
    // Each write is its own; all three are tried, so one that fails loses no other.
    const bool commands =
        WriteWorkspaceString(kQuickAccessValue, FormatCommandList(customization.m_arrQuickAccess));
    const bool categories =
        WriteWorkspaceString(kHiddenCategoriesValue, FormatCommandList(customization.m_arrHiddenCategories));
    const bool minimized = WriteWorkspaceDword(kMinimizedValue, customization.m_bMinimized ? 1 : 0);
    return commands && categories && minimized;
}

} // namespace velquin
