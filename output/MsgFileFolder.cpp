// Items saved as .msg files at the first free name of their subject.
#include "output/MsgFileFolder.h"

#include "mapi/PropTags.h"
#include "msg/MsgWriter.h"
#include "output/FreeNameFile.h"
#include "output/OutputNames.h"
#include "platform/CRdoError.h"
#include "platform/FileWrite.h"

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
    // A nonzero replaceId throws before any name is claimed or file created, so nothing is left
    // behind on disk.
    if (replaceId != 0)
        throw CRdoError(CRdoError::Code::NotSupported, "SaveMessage", "a saved .msg file is not replaced");
    std::string subject = message.Subject();
    // The name falls back to the item's PR_DISPLAY_NAME when the subject is empty, and to
    // "unknown" when both are empty.
    if (subject.empty())
        subject = message.Props().GetText(PR_DISPLAY_NAME);
    const std::string name = subject.empty() ? std::string("unknown") : SanitizeFileName(subject, true);
    try
    {
        // BuildMsgFile runs before the write is called, so the whole .msg content exists before
        // any name is claimed. A CRdoError from building it passes through the same catch.
        WriteFileAtFreeName(m_folder, name, ".msg", BuildMsgFile(message), "SaveAs", m_pCounters);
    }
    catch (const CRdoError& e)
    {
        // Only the first out-of-room failure is kept. It names the unnumbered file name, not the
        // numbered one that may have been tried.
        if (IsOutOfRoom(e.SystemError()) && m_strOutOfRoom.empty())
            m_strOutOfRoom = "writing " + (m_folder / (name + ".msg")).string() + " failed: " + e.what();
        // Rethrown so the caller still counts this item as failed.
        throw;
    }
    // The returned id is the running count of written files, starting at 1.
    return ++m_nItems;
}

} // namespace velquin
