// An attachment of the previewed message.
#pragma once

#include <string>

namespace velquin
{

struct totalAttachment
{
    std::string strName;
    std::string strPath;
};

} // namespace velquin
