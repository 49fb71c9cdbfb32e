// The rules of the profile and PST dialog.
#include "output/ProfilePstChoice.h"

#include "mapi/IMessageStore.h"
#include "platform/CRdoError.h"
#include "store/OutlookProfiles.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// String table ids for the boxes Save shows; the caller's ShowBox turns them into text.
constexpr int kProfileCaption = 290, kSaveCaption = 291, kPasswordCaption = 298;
constexpr int kNoProfileText = 289, kSelectPstText = 158, kInvalidPstText = 293, kWrongPasswordText = 294;

// Opens and closes at once, so only whether the file can be read now is tested; O_NONBLOCK keeps
// the open from waiting on a FIFO.
bool ReadableFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Goes through unsigned char so bytes above 127 never reach tolower as negative values.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

PstProbe ProbeChosenPst(const fs::path& path, const std::string& password)
{
    return ProbePstFile(path, password);
}

std::vector<ProfileStoreRow> ListProfileStores()
{
    std::vector<ProfileStoreRow> rows;
    // A profile that no longer resolves is skipped, and only readable stores become rows, so one
    // profile may give none or several.
    for (const std::string& name : ListOutlookProfiles())
    {
        const std::optional<OutlookProfile> profile = FindOutlookProfile(name);
        if (!profile)
            continue;
        for (const fs::path& store : profile->arrStores)
            if (ReadableFile(store))
                rows.push_back({profile->strName, store});
    }
    return rows;
}

void WipeSecret(std::string& secret)
{
    // explicit_bzero zeroes the bytes in a way that is not dropped as a dead store; shrink_to_fit
    // then gives the buffer back.
    if (!secret.empty())
        ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
    secret.shrink_to_fit();
}

CProfilePstChoice::CProfilePstChoice(ConversionState& state, std::vector<ProfileStoreRow> rows,
                                     PstProber prober)
    : m_state(state), m_arrRows(std::move(rows)), m_prober(std::move(prober))
{
    // 0 means the output goes into an existing PST, so ContainingFolderOf opens the parent of the
    // PST path Save stores; an earlier password is wiped at once.
    m_state.m_output.m_bNewPst = 0;
    WipeSecret(m_state.m_output.m_strPstPassword);
    if (m_arrRows.empty())
        ChooseAppendToPst();
    else
        ChooseSaveToProfile();
}

bool CProfilePstChoice::ChooseSaveToProfile()
{
    m_nOption = kSaveToProfile;
    m_state.m_output.m_bSaveToProfile = 1;
    // Row 0 is preselected; with no rows the selection is -1 and false tells the caller to show
    // the no-profile box.
    m_nSelectedRow = m_arrRows.empty() ? -1 : 0;
    return !m_arrRows.empty();
}

void CProfilePstChoice::ChooseAppendToPst()
{
    m_nOption = kAppendToPst;
    m_state.m_output.m_bSaveToProfile = 0;
}

void CProfilePstChoice::Browsed(const std::optional<std::string>& path)
{
    m_strBrowsedPst = path.value_or(std::string());
}

bool CProfilePstChoice::SaveEnabled() const
{
    // Saving to a profile needs only rows, since Save reports a bad selection itself; appending
    // needs a browsed file.
    return m_nOption == kSaveToProfile ? !m_arrRows.empty() : !m_strBrowsedPst.empty();
}

bool CProfilePstChoice::Save(const ShowBox& showBox, const AskPassword& askPassword)
{
    // Wiped first, so no Save that returns false leaves an earlier password in the state.
    WipeSecret(m_state.m_output.m_strPstPassword);
    fs::path path;
    if (m_nOption == kSaveToProfile)
    {
        if (m_arrRows.empty())
        {
            showBox(kSaveCaption, kNoProfileText, MessageIcon::Question, {});
            return false;
        }
        if (m_nSelectedRow < 0 || m_nSelectedRow >= static_cast<int>(m_arrRows.size()))
        {
            showBox(kSaveCaption, kSelectPstText, MessageIcon::Question, {});
            return false;
        }
        path = m_arrRows[static_cast<size_t>(m_nSelectedRow)].pstPath;
    }
    else
    {
        if (m_strBrowsedPst.empty())
        {
            showBox(kProfileCaption, kSelectPstText, MessageIcon::Question, {});
            return false;
        }
        path = m_strBrowsedPst;
    }
    // Only a file named as a PST is tried; anything else is asked for again instead of ending silently.
    const std::string lower = Lower(path.filename().string());
    // Example: "Archive.PST" lowers to "archive.pst" and passes; "pst" fails the size test, which
    // keeps size() - 4 from wrapping as an unsigned value.
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".pst") != 0)
    {
        showBox(kSaveCaption, kSelectPstText, MessageIcon::Question, {});
        return false;
    }

    std::string password;
    for (;;)
    {
        // The first probe uses the empty password; later rounds use what askPassword returned.
        const PstProbe result = m_prober(path, password);
        switch (result.result)
        {
        case PstProbeResult::Opens:
            m_state.m_output.m_strOutputFolder = path.string();
            // Only a password that opened the file reaches the state.
            m_state.m_output.m_strPstPassword = std::move(password);
            m_state.m_output.m_nOutputType = kOutputPst;
            return true;
        case PstProbeResult::Invalid:
            WipeSecret(password);
            showBox(kSaveCaption, kInvalidPstText, MessageIcon::Error, result.reason);
            return false;
        case PstProbeResult::WrongPassword:
            showBox(kPasswordCaption, kWrongPasswordText, MessageIcon::Information, {});
            break;
        case PstProbeResult::NeedsPassword:
            // An empty password failing is the usual first probe of a protected file, so no box is
            // shown; a typed one failing is reported as wrong.
            if (!password.empty())
                showBox(kPasswordCaption, kWrongPasswordText, MessageIcon::Information, {});
            break;
        }
        WipeSecret(password);
        std::optional<std::string> entered = askPassword();
        if (!entered)
            return false;
        password.assign(*entered);
        // The returned copy is wiped too, leaving the password only in the local string.
        WipeSecret(*entered);
    }
}

} // namespace velquin
