// A chosen or listed mailbox file.
#pragma once

#include <string>

namespace velquin
{

struct SelectedFolderFile
{
    std::string strText; // empty when the list was restored from the resume file
    std::string strPath;
};

} // namespace velquin
