// The texts of the message just read, written by every message reader and read by the savers.
#pragma once

#include "platform/OleDate.h"

#include <string>
#include <vector>

namespace velquin
{

struct CurrentMessage
{
    std::string m_strCurrentFrom, m_strCurrentTo, m_strCurrentDate, m_strCurrentCc, m_strCurrentBcc;
    OleDate m_dtCurrentDate;
    bool m_bCurrentHasAttachment = false;
    std::vector<std::string> m_arrAttachmentNames;
};

} // namespace velquin
