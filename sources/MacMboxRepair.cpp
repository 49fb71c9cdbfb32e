// The repair of Mac mailbox mail after its import: what the engine's own reading of the message finds and
// the import missed.
#include "sources/MacMboxRepair.h"

#include "engine/CMailboxEngine.h"
#include "engine/WorkFolder.h"
#include "mapi/PropTags.h"
#include "state/ConversionState.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

bool HasAttachmentNamed(const MapiMessage& item, const std::string& name)
{
    for (const MapiAttachment& a : item.Attachments())
        if (a.props.GetText(PR_ATTACH_LONG_FILENAME) == name || a.props.GetText(PR_ATTACH_FILENAME) == name)
            return true;
    return false;
}

// The text without its line ends and the white space around it: a body and the same text saved as a file
// differ in nothing else.
std::string TextCore(std::string_view text)
{
    std::string core;
    core.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            core += c;
    const size_t first = core.find_first_not_of(" \t");
    return first == std::string::npos ? std::string()
                                      : core.substr(first, core.find_last_not_of(" \t") + 1 - first);
}

// A folder of its own under the attachments folder for one repair; empty when none can be made.
fs::path MakeRepairFolder()
{
    const fs::path base = MakeAttachmentFolder();
    if (base.empty())
        return {};
    std::string name = (base / "repair-XXXXXX").string();
    return ::mkdtemp(name.data()) ? fs::path(name) : fs::path();
}

} // namespace

void RepairMacMboxItem(IFrameServices& frame, MapiMessage& item, const std::string& message)
{
    ConversionState scratch;
    CMailboxEngine engine(scratch, frame);
    // Without a folder of its own the shared one is tried, as before there were several threads.
    const fs::path folder = MakeRepairFolder();
    engine.SetExportFolder(folder);
    int kind = 0;
    const std::string body = engine.GetHtmlBodyForExport(message, kind);
    PropertyBag& props = item.Props();
    if (kind == 2 && !body.empty() && item.Body().empty())
        props.SetText(PR_BODY, body);
    else if (kind == 1 && !body.empty() && item.HtmlBody().empty())
    {
        props.SetBinary(PR_HTML, Bytes(body.begin(), body.end()));
        props.SetLong(PR_INTERNET_CPID, 65001);
    }
    for (const totalAttachment& saved : scratch.m_preview.m_arrPreviewAttachments)
    {
        if (!HasAttachmentNamed(item, saved.strName))
        {
            std::ifstream in(saved.strPath, std::ios::binary);
            Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // One unreadable file costs that attachment, not the ones after it, and the save says so.
            if (!in.is_open() || in.bad())
            {
                item.AddRepairNote({RepairCode::AttachmentUnreadable,
                                    "the attachment \"" + saved.strName + "\" could not be read"});
                continue;
            }
            // A message of one text part that names a file is read as an attachment and as its body too;
            // the importer holds that text as the body already, and a second copy would be no repair.
            const std::string core =
                TextCore(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
            if (!core.empty() && (core == TextCore(item.BodyView()) || core == TextCore(item.HtmlBodyView())))
                continue;
            item.AddFileAttachment(saved.strName, std::move(data));
        }
    }
    // The files were saved for this step alone, so they are removed whether or not they were needed.
    std::error_code ec;
    if (!folder.empty())
        fs::remove_all(folder, ec);
    for (const totalAttachment& saved : scratch.m_preview.m_arrPreviewAttachments)
        fs::remove(saved.strPath, ec);
}

} // namespace velquin
