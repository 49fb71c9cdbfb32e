// The table of the source classes that exist, by the key the client table (records/MailClientTable.h)
// gives for the chosen client's scan, load and preview. A family whose
// class is not in the table scans, loads and previews nothing, as a family without a matching row does;
// each source class adds its entry in DefaultWorkerSources when it joins the program.
#pragma once

#include "records/ConversionState.h"
#include "records/IFrameServices.h"
#include "records/MailClientTable.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velquin
{

// What the workers ask of a source. Every operation does nothing unless the source has it.
class IWorkerSource
{
public:
    virtual ~IWorkerSource() = default;

    // Walks a chosen folder or profile into the folder tree.
    virtual void StartScan(const std::string& path) {}
    // Lists the items of one tree folder into the grid.
    virtual void LoadFolderItems(TreeItem folder) {}
    // Prepares the state's preview item for the reading pane.
    virtual void PreviewMessage() {}

    // The engine's scans of one chosen mailbox file into a folder node.
    virtual void ScanMailboxFile(const std::string& path, const std::string& folder, int index) {}
    virtual void ScanMailboxFileVariant(const std::string& path, int index, const std::string& folder) {}
    virtual void ScanGmailLabels(const std::string& path, const std::string& folder, int index) {}
};

using WorkerSourceFactory = std::function<std::unique_ptr<IWorkerSource>(ConversionState&, IFrameServices&)>;

struct WorkerSourceTable
{
    std::map<SourceKey, WorkerSourceFactory> sources;
    // The save mode's preparation and saver call (everything before the end notice). Returns false when
    // the run must end without an end notice (a Microsoft 365 profile that failed its check). Empty: a
    // save saves nothing and ends as completed.
    std::function<bool(ConversionState&, IFrameServices&)> save;

    // A fresh source object; null when the family has no class yet.
    std::unique_ptr<IWorkerSource> Make(SourceKey key, ConversionState& state, IFrameServices& frame) const;
};

// The program's table of the sources that exist.
const WorkerSourceTable& DefaultWorkerSources();

} // namespace velquin
