// The program's table of the workers' sources.
#include "scan/WorkerSources.h"

#include "scan/MailSources.h"

namespace velquin
{
namespace
{

WorkerSourceTable MakeProgramTable()
{
    WorkerSourceTable table;
    for (SourceKey key : kSourceKeys)
        table.sources[key] = [key](ConversionState& state, IFrameServices& frame)
        { return MakeMailSource(key, state, frame); };
    table.save = [](ConversionState& state, IFrameServices& frame) { return RunClientSaveJob(state, frame); };
    return table;
}

} // namespace

std::unique_ptr<IMailSource> WorkerSourceTable::Make(SourceKey key, ConversionState& state,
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
