// What the user may change of the ribbon through its customisation sheet (the Options command): the
// commands of the quick access toolbar and their order, which categories show a tab, and whether the
// ribbon is minimised to its tab row. Kept in the window layout's settings, read when the window is
// made and written whenever the user changes it, so that it holds at once and at the next start.
#pragma once

#include <string>
#include <vector>

namespace velquin
{

// A command that may stand in the quick access toolbar: its command id and the string of its label.
struct RibbonCommandInfo
{
    int nCommand;
    int nLabel;
};

// The commands the sheet offers for the quick access toolbar, in the ribbon's order.
const std::vector<RibbonCommandInfo>& QuickAccessCandidates();
// The label string of a candidate command; 0 for a command that is none.
int QuickAccessLabel(int command);

// The categories a user may hide, by the string of their label (View, Tools, Calendar, Help). Home,
// where a conversion starts, always shows.
const std::vector<int>& HideableCategories();

// The settings' text of a command list: ids separated by commas ("104,106").
std::string FormatCommandList(const std::vector<int>& commands);
// The ids of such a text that pass the test, in order; malformed, failing and repeated entries are
// dropped, so a hand-edited or older value never puts an unknown command on the toolbar.
std::vector<int> ParseCommandList(const std::string& text, bool (*known)(int));

class RibbonCustomization
{
public:
    // Appends a candidate command; false when it is none or stands there already.
    bool AddQuickAccess(int command);
    // Removes the command at that place; false outside the list.
    bool RemoveQuickAccess(size_t index);
    // Moves the command at that place one place up (-1) or down (+1); false when it cannot move.
    bool MoveQuickAccess(size_t index, int step);
    // Takes a command off the toolbar when it stands there, else appends it; false when it is no
    // candidate.
    bool ToggleQuickAccess(int command);
    void ResetQuickAccess() { m_arrQuickAccess.clear(); }
    bool HasQuickAccess(int command) const;

    // Shows or hides the tab of a hideable category; false for Home or a label that is none.
    bool SetCategoryShown(int label, bool shown);
    bool IsCategoryShown(int label) const;

    friend bool operator==(const RibbonCustomization&, const RibbonCustomization&) = default;

    std::vector<int> m_arrQuickAccess;      // command ids in toolbar order, each once
    std::vector<int> m_arrHiddenCategories; // label strings of hidden categories, in the ribbon's order
    bool m_bMinimized = false;              // only the tab row shows; a tab click opens its panel
};

// The customisation the settings hold; the ribbon as built (nothing customised) when they hold none.
RibbonCustomization ReadRibbonCustomization();
// False when the settings file cannot be written: the customisation then holds for this run only.
bool WriteRibbonCustomization(const RibbonCustomization& customization);

} // namespace velquin
