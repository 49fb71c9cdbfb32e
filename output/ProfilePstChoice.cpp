// The rules of the profile and PST dialog.
#include "output/ProfilePstChoice.h"

#include "store/CRdoError.h"
#include "store/IMessageStore.h"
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

constexpr int kProfileCaption = 290, kSaveCaption = 291, kPasswordCaption = 298;
constexpr int kNoProfileText = 289, kSelectPstText = 158, kInvalidPstText = 293, kWrongPasswordText = 294;

// [MS-PST] 2.2.2.6: the header starts with dwMagic "!BDN"; wVer at offset 10 (2 bytes, little-endian)
// is 14 or 15 for an ANSI file and 23 or more for a Unicode one.
constexpr char kPstMagic[4] = {'!', 'B', 'D', 'N'};
constexpr uint16_t kFirstUnicodeVersion = 23;

bool ReadableFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

PstProbeResult ProbeChosenPst(const fs::path& path, const std::string& password)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return {PstProbe::Invalid, path.string() + " is not a file"};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {PstProbe::Invalid, path.string() + " cannot be read: " + std::strerror(errno)};
    unsigned char header[12] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kPstMagic, 4) != 0)
        return {PstProbe::Invalid, path.string() + " is not a PST file"};
    const uint16_t version = static_cast<uint16_t>(header[10] | header[11] << 8);
    if (version < kFirstUnicodeVersion)
        return {PstProbe::Invalid, path.string() + " is an ANSI PST, which cannot be added to"};
    try
    {
        std::unique_ptr<IMessageStore> store = GetStoreOpener()(path, password);
        if (!store)
            return {PstProbe::Invalid, path.string() + " cannot be opened"};
        store->LogOff();
        return {PstProbe::Opens, {}};
    }
    catch (const CRdoError& e)
    {
        // The store's texts name the file, never the password.
        return {PstProbe::Invalid, e.what()};
    }
}

std::vector<ProfileStoreRow> ListProfileStores()
{
    std::vector<ProfileStoreRow> rows;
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
    if (!secret.empty())
        ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
    secret.shrink_to_fit();
}

CProfilePstChoice::CProfilePstChoice(ConversionState& state, std::vector<ProfileStoreRow> rows,
                                     PstProber prober)
    : m_state(state), m_arrRows(std::move(rows)), m_prober(std::move(prober))
{
    m_state.m_bNewPst = 0;
    WipeSecret(m_state.m_strPstPassword);
    if (m_arrRows.empty())
        ChooseAppendToPst();
    else
        ChooseSaveToProfile();
}

bool CProfilePstChoice::ChooseSaveToProfile()
{
    m_nOption = kSaveToProfile;
    m_state.m_bSaveToProfile = 1;
    m_nSelectedRow = m_arrRows.empty() ? -1 : 0;
    return !m_arrRows.empty();
}

void CProfilePstChoice::ChooseAppendToPst()
{
    m_nOption = kAppendToPst;
    m_state.m_bSaveToProfile = 0;
}

void CProfilePstChoice::Browsed(const std::optional<std::string>& path)
{
    m_strBrowsedPst = path.value_or(std::string());
}

bool CProfilePstChoice::SaveEnabled() const
{
    return m_nOption == kSaveToProfile ? !m_arrRows.empty() : !m_strBrowsedPst.empty();
}

bool CProfilePstChoice::Save(const ShowBox& showBox, const AskPassword& askPassword)
{
    WipeSecret(m_state.m_strPstPassword);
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
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".pst") != 0)
    {
        showBox(kSaveCaption, kSelectPstText, MessageIcon::Question, {});
        return false;
    }

    std::string password;
    for (;;)
    {
        const PstProbeResult result = m_prober(path, password);
        switch (result.kind)
        {
        case PstProbe::Opens:
            m_state.m_strOutputFolder = path.string();
            m_state.m_strPstPassword = std::move(password);
            m_state.m_nOutputType = kOutputPst;
            return true;
        case PstProbe::Invalid:
            WipeSecret(password);
            showBox(kSaveCaption, kInvalidPstText, MessageIcon::Error, result.strReason);
            return false;
        case PstProbe::WrongPassword:
            showBox(kPasswordCaption, kWrongPasswordText, MessageIcon::Information, {});
            break;
        case PstProbe::NeedsPassword:
            if (!password.empty())
                showBox(kPasswordCaption, kWrongPasswordText, MessageIcon::Information, {});
            break;
        }
        WipeSecret(password);
        std::optional<std::string> entered = askPassword();
        if (!entered)
            return false;
        password.assign(*entered);
        WipeSecret(*entered);
    }
}

} // namespace velquin
