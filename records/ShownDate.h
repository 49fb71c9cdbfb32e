// True when the date counts as a date for the views: valid and not the zero date.
#pragma once

#include "platform/OleDate.h"

namespace velquin
{

inline bool IsShownDate(const OleDate& date)
{
    return date.IsValid() && date.Days() != 0.0;
}

} // namespace velquin
