// The rules of the Microsoft 365 login dialog.
#include "output/Office365Choice.h"

#include "store/CRdoSession.h"

#include <algorithm>
#include <strings.h>

namespace velquin
{

COffice365Choice::COffice365Choice(ConversionState& state) : m_state(state)
{
    // The state's earlier profile is cleared at once, so cancelling the dialog leaves no profile
    // chosen.
    m_state.m_output.m_strM365Profile.clear();
}

COffice365Choice::Fill COffice365Choice::FillProfileList()
{
    // The list and selection are reset before the session is made, so NoSession and NoProfiles
    // both leave an empty list with nothing selected.
    m_arrProfiles.clear();
    m_nSelected = -1;
    CRdoSession session = LoadRedemption(kRdoSessionClassId);
    if (session.IsEmpty())
        return Fill::NoSession;
    const CRdoProfiles profiles = session.GetProfiles();
    // Profile indices run from 1 to GetCount().
    for (int32_t i = 1; i <= profiles.GetCount(); ++i)
        m_arrProfiles.push_back(profiles.Item(i));
    if (m_arrProfiles.empty())
        return Fill::NoProfiles;
    // A stable sort keeps the report order of names equal but for case, such as "Work" and "work".
    std::stable_sort(m_arrProfiles.begin(), m_arrProfiles.end(),
                     [](const std::string& a, const std::string& b)
                     { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
    m_nSelected = 0;
    return Fill::Listed;
}

bool COffice365Choice::Save()
{
    // An index out of range or an empty name returns false and leaves the state untouched.
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_arrProfiles.size()) ||
        m_arrProfiles[static_cast<size_t>(m_nSelected)].empty())
        return false;
    m_state.m_output.m_strM365Profile = m_arrProfiles[static_cast<size_t>(m_nSelected)];
    return true;
}

} // namespace velquin
