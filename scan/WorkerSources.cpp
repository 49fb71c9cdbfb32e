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
#include <initializer_list>

namespace velquin
{
namespace
{

using Flag = bool SourceSelection::*;

bool AnySet(const ConversionState& state, std::initializer_list<Flag> flags)
{
    for (Flag flag : flags)
        if (state.m_selection.*flag)
            return true;
    return false;
}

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
        : m_engine(state, frame), m_reader(ReaderHandlesOf(state, frame), BrowseSectionsOf(state), m_engine)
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

std::optional<SourceKey> FolderScanSource(const ConversionState& s)
{
    using C = SourceSelection;
    if (AnySet(s, {&C::m_bMbxFile, &C::m_bEudora, &C::m_bMulberry}))
        return SourceKey::MbxFile;
    if (AnySet(s,
               {&C::m_bThunderbird, &C::m_bSpicebird, &C::m_bEvolution, &C::m_bSeaMonkey, &C::m_bNetscape}))
        return SourceKey::ProfileReader;
    if (s.m_selection.m_bMacMbox)
        return SourceKey::MacMbox;
    if (s.m_selection.m_bMacLiveMail)
        return SourceKey::MacLiveMail;
    if (s.m_selection.m_bClawsMail)
        return SourceKey::ClawsMail;
    if (s.m_selection.m_bOperaMail)
        return SourceKey::OperaMail;
    if (s.m_selection.m_bGoogleTakeout)
        return SourceKey::GoogleTakeout;
    return std::nullopt;
}

std::optional<FileScanCall> FileListScanCall(const ConversionState& s)
{
    using C = SourceSelection;
    if (AnySet(s, {&C::m_bMbxFile, &C::m_bMulberry, &C::m_bEudora, &C::m_bEvolution}))
        return FileScanCall::Variant;
    if (AnySet(s, {&C::m_bSpicebird, &C::m_bThunderbird, &C::m_bSeaMonkey, &C::m_bNetscape, &C::m_bMacMbox}))
        return FileScanCall::Plain;
    if (s.m_selection.m_bGoogleTakeout)
        return FileScanCall::GmailLabels;
    return std::nullopt;
}

SourceKey FolderLoadSource(const ConversionState& s)
{
    using C = SourceSelection;
    if (s.m_selection.m_bMacLiveMail)
        return s.m_selection.m_bAppleMailAsMbox ? SourceKey::MacMbox : SourceKey::MacLiveMail;
    // Opera and Mozilla mail is message files the engine lists itself; their address books are read by the
    // address-book readers of the profile reader.
    if (s.m_selection.m_bOperaMail)
        return s.m_scan.m_pSelectedFolder && s.m_scan.m_pSelectedFolder->nKind == kFolderContacts
                   ? SourceKey::ProfileReader
                   : SourceKey::Engine;
    if (s.m_selection.m_bClawsMail)
        return SourceKey::ClawsMail;
    // The MBX clients' folders are loaded by the profile reader, which knows their layouts.
    if (AnySet(s, {&C::m_bThunderbird, &C::m_bSeaMonkey, &C::m_bNetscape, &C::m_bSpicebird, &C::m_bMbxFile,
                   &C::m_bEudora, &C::m_bMulberry, &C::m_bEvolution}))
        return SourceKey::ProfileReader;
    if (s.m_selection.m_bMacMbox)
        return SourceKey::MacMbox;
    if (s.m_selection.m_bGoogleTakeout)
        return SourceKey::GoogleTakeout;
    return SourceKey::Engine;
}

SourceKey PreviewSource(const ConversionState& s)
{
    if (s.m_selection.m_bMacLiveMail)
        return s.m_selection.m_bAppleMailAsMbox ? SourceKey::Engine : SourceKey::MacLiveMail;
    // Opera and Mozilla messages are previewed the Apple Mail way: one message file each.
    if (s.m_selection.m_bOperaMail)
        return SourceKey::MacLiveMail;
    if (s.m_selection.m_bClawsMail)
        return SourceKey::ClawsMail;
    return SourceKey::Engine;
}

} // namespace velquin
