// The program's own operations behind the savers: the mailbox engine's extraction and save filter, and
// the store's EML import and message writers.
#include "output/CSavetoAll.h"

#include "engine/CMailboxEngine.h"
#include "mime/EmlFileText.h"
#include "mime/EmlImporter.h"
#include "mime/MessageRenderer.h"
#include "msg/MsgWriter.h"
#include "platform/CRdoError.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

} // namespace

MapiMessage ImportMailItem(std::string_view message)
{
    // The importer's notes travel with the item, so the saver counts it as saved with repairs.
    EmlImporter importer;
    MapiMessage item = importer.Import(message);
    for (const ItemRepair& note : importer.Notes())
    {
        // One line per kind of repair: a charset that fell back in every part is named once.
        const auto& notes = item.RepairNotes();
        if (std::find(notes.begin(), notes.end(), note) == notes.end())
            item.AddRepairNote(note);
    }
    return item;
}

SaveOperations DefaultSaveOperations(ConversionState& state, IFrameServices& frame)
{
    SaveOperations ops;
    ops.extract = [&state](const std::string& file, int64_t start, int64_t length, std::string& message)
    { return CMailboxEngine::ExtractMessage(state.m_selection, file, start, length, message); };
    ops.filteredOut = [&state](const std::string& message)
    { return CMailboxEngine::ApplySaveFilter(state.m_filter, message); };
    ops.import = [](const std::string& message) { return ImportMailItem(message); };
    ops.render = [](const MapiMessage& item, const std::string& message, int outputType, ByteSink& out)
    {
        switch (outputType)
        {
        case kOutputEml:
        {
            // The message as extracted (its MIME repaired) is the most faithful EML: nothing of it passes
            // through the item model and back. What the mailbox keeps around it is no part of it.
            std::string storage;
            out.Write(EmlFileText(message, storage));
            break;
        }
        case kOutputMsg:
            WriteMsgTo(item, out);
            break;
        case kOutputRtf:
            RenderRtfTo(item, out);
            break;
        case kOutputHtml:
            RenderHtmlTo(item, out);
            break;
        default:
            throw CRdoError(CRdoError::Code::NotSupported, "SaveAs",
                            "output kind " + std::to_string(outputType));
        }
    };
    return ops;
}

} // namespace velquin
