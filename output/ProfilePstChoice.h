// The rules of the "Select Outlook Profile and PST" dialog: the PST stores of the profiles, or a PST file
// browsed for, tried before the save starts, with its password asked for as often as needed. Results:
// the PST's path in m_strOutputFolder and the password that opened it in m_strPstPassword, which the
// saver uses and the Save command wipes afterwards. The password is never logged or written anywhere.
#pragma once

#include "pst/PstProbe.h"
#include "state/ConversionState.h"
#include "state/IFrameServices.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velquin
{

// The one place where the dialog tries a PST: the store's own probe, which reads the file only.
PstProbe ProbeChosenPst(const std::filesystem::path& path, const std::string& password);
using PstProber = std::function<PstProbe(const std::filesystem::path&, const std::string&)>;

// One row of the profile list: a profile and one of its PST stores.
struct ProfileStoreRow
{
    std::string strProfile;
    std::filesystem::path pstPath;
};

// The PST stores of every profile, in profile order, that can be opened for reading now (a missing or
// unreadable file is not listed).
std::vector<ProfileStoreRow> ListProfileStores();

// Overwrites a secret's bytes before emptying it, so the password does not stay in freed memory.
void WipeSecret(std::string& secret);

class CProfilePstChoice
{
public:
    enum Option
    {
        kSaveToProfile,
        kAppendToPst,
    };

    // A message box the caller shows: caption and text string ids and the icon.
    using ShowBox =
        std::function<void(int captionId, int textId, MessageIcon icon, const std::string& detail)>;
    // Asks for a password; nullopt when the user cancelled.
    using AskPassword = std::function<std::optional<std::string>()>;

    // Opens the dialog: the state's earlier PST choice is forgotten; "Save to MS Outlook Profile" when
    // rows exist, else "Append to existing PST".
    CProfilePstChoice(ConversionState& state, std::vector<ProfileStoreRow> rows,
                      PstProber prober = ProbeChosenPst);

    // Choosing an option; the first returns false when there are no rows (the no-profile box is due).
    bool ChooseSaveToProfile();
    void ChooseAppendToPst();
    Option Chosen() const { return m_nOption; }

    // The outcome of Browse: the chosen file, or nullopt when the file dialog was cancelled, which leaves
    // no earlier file behind.
    void Browsed(const std::optional<std::string>& path);
    bool SaveEnabled() const;

    // "Save": checks the choice, then tries the PST, asking for its password as needed. True when it
    // opened and the results are in the state; false when the dialog stays open (a box was shown, or the
    // password dialog was cancelled).
    bool Save(const ShowBox& showBox, const AskPassword& askPassword);

    // The password dialog's OK: an empty password is refused (the caller shows 291/292).
    static bool AcceptPassword(const std::string& password) { return !password.empty(); }

    const std::vector<ProfileStoreRow>& Rows() const { return m_arrRows; }
    int m_nSelectedRow = -1;
    std::string m_strBrowsedPst;

private:
    ConversionState& m_state;
    std::vector<ProfileStoreRow> m_arrRows;
    PstProber m_prober;
    Option m_nOption = kAppendToPst;
};

} // namespace velquin
