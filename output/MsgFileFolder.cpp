// Items saved as .msg files at the first free name of their subject.
#include "output/MsgFileFolder.h"

#include "mapi/AtomicFile.h"
#include "mapi/CRdoError.h"
#include "mapi/PropTags.h"
#include "msg/MsgWriter.h"
#include "output/OutputNames.h"

#include <cerrno>

namespace velquin
{
namespace fs = std::filesystem;

MsgFileFolder::MsgFileFolder(fs::path folder, std::string name, OutputNameCounters* counters)
    : m_folder(std::move(folder)), m_strName(std::move(name)), m_pCounters(counters)
{
}

IMessageFolder* MsgFileFolder::AddSubfolder(const std::string& name, const std::string&)
{
    throw CRdoError(CRdoError::Code::NotSupported, "AddSubfolder",
                    "the MSG output folder " + m_folder.string() + " takes no subfolder \"" + name + "\"");
}

uint64_t MsgFileFolder::SaveMessage(const MapiMessage& message, uint64_t replaceId)
{
    if (replaceId != 0)
        throw CRdoError(CRdoError::Code::NotSupported, "SaveMessage", "a saved .msg file is not replaced");
    std::string subject = message.Subject();
    if (subject.empty())
        subject = message.Props().GetText(PR_DISPLAY_NAME);
    const std::string name = subject.empty() ? std::string("unknown") : SanitizeFileName(subject, true);
    const std::string bytes = BuildMsgFile(message);
    // Written unnamed and named at the first free name in one step: no name is ever taken by a half file.
    UnnamedOutputFile file;
    if (file.Create(m_folder, bytes, "SaveAs"))
        ClaimOutputPath(
            m_folder, name, ".msg",
            [&](const fs::path& candidate) { return file.TakeName(candidate) ? 0 : EEXIST; }, m_pCounters);
    else
    {
        const fs::path path = MakeOutputPath(m_folder, name, ".msg", m_pCounters);
        try
        {
            CommitFileAtomically(path, bytes, "SaveAs");
        }
        catch (const CRdoError&)
        {
            std::error_code ec;
            fs::remove(path, ec); // the name was reserved for this item only
            if (m_pCounters)
                m_pCounters->Freed(m_folder, name, ".msg");
            throw;
        }
    }
    return ++m_nItems;
}

} // namespace velquin
