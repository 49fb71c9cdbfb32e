// One row of the conversion log: the file, its size, when its scan started and ended, and its mail count.
// A line that is not a scanned file (a save's failure) is kept whole in m_strFile with the rest empty.
#pragma once

#include <string>

namespace velquin
{

struct LogHeader
{
    std::string m_strFile;
    std::string m_strSize;
    std::string m_strStart;
    std::string m_strEnd;
    std::string m_strSpare;
    std::string m_strMails;
};

} // namespace velquin
