// A folder record of the Claws Mail and MBX sources.
#pragma once

#include "records/MailRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

struct Filedetail
{
    std::string strFolderName;
    std::string strFolderPath;
    int64_t nValue = 0;
    std::vector<MailItemDetail> arrItems;
};

} // namespace velquin
