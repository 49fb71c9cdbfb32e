// The PST store opener: a new Unicode PST, or an existing one that is added to.
#include "store/CPstMessageStore.h"
#include "store/CRdoError.h"
#include "store/IMessageStore.h"
#include "store/PstProbe.h"

namespace velquin
{

std::unique_ptr<IMessageStore> OpenPstStore(const std::filesystem::path& path, const std::string& password)
{
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return std::make_unique<CPstMessageStore>(path, password);
    // A file that is not a Unicode PST we can read whole is refused here, before anything is written.
    return std::make_unique<CPstMessageStore>(OpenExistingPst(path, password));
}

} // namespace velquin
