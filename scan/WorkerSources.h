// The one place where the workers choose, from the client-family flags of the conversion state, which
// source class scans, loads or previews, and the table of the source classes that exist. A family whose
// class is not in the table scans, loads and previews nothing, as a family without a matching row does;
// each source class adds its entry in DefaultWorkerSources when it joins the program.
#pragma once

#include "records/ConversionState.h"
#include "records/IFrameServices.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velquin
{

// The source objects a worker holds, one per client family, and the mailbox engine.
enum class SourceKey
{
    MbxFile,       // Eudora, Mulberry and the plain MBX client
    ProfileReader, // the Thunderbird and Evolution families
    MacMbox,       // Entourage, and Apple Mail folders that hold mbox files
    MacLiveMail,   // Apple Mail in the .emlx layout; also previews Opera and Mozilla Mail
    ClawsMail,     // Claws Mail and Sylpheed
    OperaMail,     // Opera Mail and Mozilla Mail
    GoogleTakeout,
    Engine, // the mailbox engine: chosen files, fallback load and preview
};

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

// --- the dispatch rows: the first matching row wins ---

// Scan of a chosen folder or profile (not a file list); none when no family flag matches.
std::optional<SourceKey> FolderScanSource(const ConversionState& state);

// Which engine scan takes each file of a chosen file list; none for the families whose files are not
// mailbox files (Apple Mail, Claws Mail, Opera and Mozilla Mail).
enum class FileScanCall
{
    Variant,     // the MBX and Evolution families
    Plain,       // the Thunderbird family and Mac MBOX
    GmailLabels, // Google Takeout
};
std::optional<FileScanCall> FileListScanCall(const ConversionState& state);

// The loader of a folder's items; the engine when no family matches.
SourceKey FolderLoadSource(const ConversionState& state);

// The source that previews an item; the engine for the mbox and MBX families and Google Takeout.
SourceKey PreviewSource(const ConversionState& state);

} // namespace velquin
