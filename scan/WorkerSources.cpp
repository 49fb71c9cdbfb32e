// Dispatch rows of the workers and the program's table of source classes.
#include "scan/WorkerSources.h"

#include "engine/CMailboxEngine.h"
#include "output/SaveJob.h"
#include "profile/CProfileReader.h"
#include "sources/CClawsMail.h"
#include "sources/CMacLiveMail.h"
#include "sources/CMacMBOX.h"
#include "sources/CMbxFile.h"
#include "sources/COperaMail.h"
#include "takeout/CGoogleTakeOutReader.h"

#include <filesystem>

namespace velquin
{
namespace
{

// The Thunderbird and Evolution families, and plain MBOX files.
class ProfileReaderSource : public IWorkerSource
{
public:
    ProfileReaderSource(ConversionState& state, IFrameServices& frame) : m_reader(state, frame) {}
    void StartScan(const std::string& path) override { m_reader.StartScan(path); }
    void LoadFolderItems(TreeItem folder) override { m_reader.LoadFolderItems(folder); }

private:
    CProfileReader m_reader;
};

// PocoMail, Eudora and Mulberry: the scan; their folders are loaded by the profile reader and previewed
// by the engine.
class MbxFileSource : public IWorkerSource
{
public:
    MbxFileSource(ConversionState& state, IFrameServices& frame) : m_source(state, frame) {}
    void StartScan(const std::string& path) override { m_source.StartScan(path); }

private:
    CMbxFile m_source;
};

// Claws Mail and Sylpheed.
class ClawsMailSource : public IWorkerSource
{
public:
    ClawsMailSource(ConversionState& state, IFrameServices& frame) : m_source(state, frame) {}
    void StartScan(const std::string& path) override { m_source.StartScan(path); }
    void LoadFolderItems(TreeItem) override { m_source.LoadFolderItems(); }
    void PreviewMessage() override { m_source.PreviewMessage(); }

private:
    CClawsMail m_source;
};

// Apple Mail in the .emlx layout; also the preview of Opera and Mozilla Mail message files.
class MacLiveMailSource : public IWorkerSource
{
public:
    MacLiveMailSource(ConversionState& state, IFrameServices& frame) : m_source(state, frame) {}
    void StartScan(const std::string& path) override { m_source.StartScan(path); }
    void LoadFolderItems(TreeItem) override { m_source.LoadFolderItems(); }
    void PreviewMessage() override { m_source.PreviewMessage(); }

private:
    CMacLiveMail m_source;
};

// Mac MBOX folders, and the folders of Apple Mail in its mbox layout: the scan and the rows; their
// messages are previewed by the engine.
class MacMboxSource : public IWorkerSource
{
public:
    MacMboxSource(ConversionState& state, IFrameServices& frame) : m_source(state, frame) {}
    void StartScan(const std::string& path) override { m_source.StartScan(path); }
    void LoadFolderItems(TreeItem folder) override { m_source.LoadFolderItems(folder); }

private:
    CMacMBOX m_source;
};

// Opera Mail and Mozilla Mail: the scan; their rows are read by the engine, previewed by Apple Mail's.
class OperaMailSource : public IWorkerSource
{
public:
    OperaMailSource(ConversionState& state, IFrameServices& frame) : m_source(state, frame) {}
    void StartScan(const std::string& path) override { m_source.StartScan(path); }

private:
    COperaMail m_source;
};

class EngineSource : public IWorkerSource
{
public:
    EngineSource(ConversionState& state, IFrameServices& frame) : m_engine(state, frame) {}
    void LoadFolderItems(TreeItem folder) override { m_engine.LoadFolderItems(folder); }
    void PreviewMessage() override { m_engine.PreviewMessage(); }
    void ScanMailboxFile(const std::string& path, const std::string& folder, int index) override
    {
        m_engine.ScanMailboxFile(path, folder, index);
    }
    void ScanMailboxFileVariant(const std::string& path, int index, const std::string& folder) override
    {
        m_engine.ScanMailboxFileVariant(path, index, folder);
    }
    void ScanGmailLabels(const std::string& path, const std::string& folder, int index) override
    {
        m_engine.ScanGmailLabels(path, folder, index);
    }

private:
    CMailboxEngine m_engine;
};

// Google Takeout: an export folder is walked by the Takeout reader, a chosen mbox file is label-scanned
// as in a file list; the reader loads every node of either.
class TakeoutSource : public IWorkerSource
{
public:
    TakeoutSource(ConversionState& state, IFrameServices& frame)
        : m_engine(state, frame), m_reader(state, frame)
    {
    }
    void StartScan(const std::string& path) override
    {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            m_reader.StartScan(path);
        else if (std::filesystem::is_regular_file(path, ec))
            m_engine.ScanGmailLabels(path, std::string(), 0);
    }
    void LoadFolderItems(TreeItem folder) override { m_reader.LoadFolderItems(folder); }

private:
    CMailboxEngine m_engine;
    CGoogleTakeOutReader m_reader;
};

template <class Source>
WorkerSourceFactory Factory()
{
    return [](ConversionState& state, IFrameServices& frame)
    { return std::make_unique<Source>(state, frame); };
}

WorkerSourceTable MakeProgramTable()
{
    WorkerSourceTable table;
    // Each source class joins here when it exists; until then its family scans and loads nothing.
    table.sources[SourceKey::ProfileReader] = Factory<ProfileReaderSource>();
    table.sources[SourceKey::MbxFile] = Factory<MbxFileSource>();
    table.sources[SourceKey::ClawsMail] = Factory<ClawsMailSource>();
    table.sources[SourceKey::MacLiveMail] = Factory<MacLiveMailSource>();
    table.sources[SourceKey::MacMbox] = Factory<MacMboxSource>();
    table.sources[SourceKey::OperaMail] = Factory<OperaMailSource>();
    table.sources[SourceKey::Engine] = Factory<EngineSource>();
    table.sources[SourceKey::GoogleTakeout] = Factory<TakeoutSource>();
    table.save = [](ConversionState& state, IFrameServices& frame) { return RunSaveJob(state, frame); };
    return table;
}

} // namespace

std::unique_ptr<IWorkerSource> WorkerSourceTable::Make(SourceKey key, ConversionState& state,
                                                       IFrameServices& frame) const
{
    auto it = sources.find(key);
    return it == sources.end() || !it->second ? nullptr : it->second(state, frame);
}

const WorkerSourceTable& DefaultWorkerSources()
{
    static const WorkerSourceTable table = MakeProgramTable();
    return table;
}

} // namespace velquin
