// One card of the contacts view: a contact or a distribution list, its title, and its lines, each a
// label, a blank and a value. The first seven lines are also kept apart for the card's face.
#pragma once

#include <cstdint>
#include <string>

namespace velquin
{

struct ContactsDetailsData
{
    int32_t m_bIsGroup = 0; // 1 for a distribution list
    std::string m_strName;
    std::string m_strDetails; // every line, each ended by CR LF
    std::string m_strLine1, m_strLine2, m_strLine3, m_strLine4, m_strLine5, m_strLine6, m_strLine7;
};

} // namespace velquin
