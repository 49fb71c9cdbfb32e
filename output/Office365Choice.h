// The rules of the "Microsoft 365 Login Details" dialog: the profiles our sessions report, sorted as the
// list shows them, and the one chosen for the save. Whether it really reaches Microsoft 365 is checked by
// the save itself.
#pragma once

#include "state/ConversionState.h"

#include <string>
#include <vector>

namespace velquin
{

class COffice365Choice
{
public:
    enum class Fill
    {
        Listed,     // at least one profile; the first is selected
        NoSession,  // no session could be made: box 272/271, the dialog stays with an empty list
        NoProfiles, // none configured: box 270/269, then the dialog closes as cancelled
    };
    static constexpr int kListCaption = 272, kNoSessionText = 271;
    static constexpr int kConfigureCaption = 270, kNoProfileText = 269;
    static constexpr int kLoginFailedCaption = 220, kLoginFailedText = 221;

    // Opens the dialog: the state's earlier profile is forgotten.
    explicit COffice365Choice(ConversionState& state);

    // Lists the profiles through a fresh session of our store, sorted without regard to case.
    Fill FillProfileList();

    // Save: the selected profile goes into the state. False (box 220/221 due) when none is selected.
    bool Save();

    std::vector<std::string> m_arrProfiles;
    int m_nSelected = -1;

private:
    ConversionState& m_state;
};

} // namespace velquin
