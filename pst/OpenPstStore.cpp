// The PST store opener: a new Unicode PST, or an existing one that is added to.
#include "mapi/IMessageStore.h"
#include "platform/CRdoError.h"
#include "pst/CPstMessageStore.h"
#include "pst/PstProbe.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace velquin
{

std::unique_ptr<IMessageStore> OpenPstStore(const std::filesystem::path& path, const std::string& password)
{
    // The name itself is looked at, never what a link there leads to: a new PST must not be written
    // through a link planted at its name, and a PST to add to reaches here resolved (ResolveChosenPst).
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
    {
        if (errno == ENOENT)
            return std::make_unique<CPstMessageStore>(path, password);
        throw CRdoError(CRdoError::Code::NotFound, "LogonPstStore",
                        "cannot look at " + path.string() + ": " + std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode))
        throw CRdoError(CRdoError::Code::NotSupported, "LogonPstStore",
                        path.string() + " is a symbolic link; a PST is not written through one");
    if (!S_ISREG(st.st_mode))
        throw CRdoError(CRdoError::Code::NotSupported, "LogonPstStore",
                        path.string() + " is not a regular file");
    // A file that is not a Unicode PST we can read whole is refused here, before anything is written.
    return std::make_unique<CPstMessageStore>(OpenExistingPst(path, password));
}

} // namespace velquin
