// A folder of the calendar, contact or task pane.
#pragma once

#include "records/MailRecords.h"

#include <string>

namespace velquin
{

struct OutlookShortcutBarFoldersDetails
{
    TreeItem hItem = 0;
    std::string strDisplayName;
};

} // namespace velquin
