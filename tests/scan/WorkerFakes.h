// Source objects that only say what was asked of them, for the worker tests: every call becomes one
// line of a shared log, next to the window calls of the recording frame services.
#pragma once

#include "scan/WorkerSources.h"

#include <string>
#include <vector>

namespace velquin::test
{

inline const char* SourceName(SourceKey key)
{
    switch (key)
    {
    case SourceKey::MbxFile:
        return "MbxFile";
    case SourceKey::ProfileReader:
        return "ProfileReader";
    case SourceKey::MacMbox:
        return "MacMbox";
    case SourceKey::MacLiveMail:
        return "MacLiveMail";
    case SourceKey::ClawsMail:
        return "ClawsMail";
    case SourceKey::OperaMail:
        return "OperaMail";
    case SourceKey::GoogleTakeout:
        return "GoogleTakeout";
    case SourceKey::Engine:
        return "Engine";
    }
    return "?";
}

class LoggingSource : public IMailSource
{
public:
    LoggingSource(SourceKey key, std::vector<std::string>& log) : m_name(SourceName(key)), m_log(log) {}

    void StartScan(const std::string& path) override { Add("StartScan " + path); }
    void LoadFolderItems(TreeItem folder) override { Add("LoadFolderItems " + std::to_string(folder)); }
    void PreviewMessage() override { Add("PreviewMessage"); }
    void ScanChosenFile(const std::string& path, int index) override
    {
        Add("ScanChosenFile " + path + " " + std::to_string(index));
    }

private:
    void Add(const std::string& what) { m_log.push_back(m_name + "." + what); }

    std::string m_name;
    std::vector<std::string>& m_log;
};

// A table with a logging source for every family.
inline WorkerSourceTable LoggingTable(std::vector<std::string>& log)
{
    WorkerSourceTable table;
    for (SourceKey key : kSourceKeys)
        table.sources[key] = [key, &log](ConversionState&, IFrameServices&)
        { return std::make_unique<LoggingSource>(key, log); };
    return table;
}

} // namespace velquin::test
