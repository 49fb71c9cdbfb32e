// A file found by the file search.
#pragma once

#include <string>

namespace velquin
{

struct FindFiledetails
{
    std::string strPath;
    std::string strSize;
};

} // namespace velquin
