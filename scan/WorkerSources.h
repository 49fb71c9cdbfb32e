// The source objects the workers use, by the key the client table (state/MailClientTable.h) gives for
// the chosen client (ClientSource), which scans, loads and previews, and the save the worker runs. The
// program's table makes every key's source class (scan/MailSources.h), for each key of the one list
// kSourceKeys; tests hand in tables of fakes. A key without a maker scans, loads and previews nothing.
#pragma once

#include "state/ConversionState.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"
#include "state/MailClientTable.h"

#include <functional>
#include <map>
#include <memory>

namespace velquin
{

using MailSourceFactory = std::function<std::unique_ptr<IMailSource>(ConversionState&, IFrameServices&)>;

struct WorkerSourceTable
{
    std::map<SourceKey, MailSourceFactory> sources;
    // The save mode's preparation and saver call (everything before the end notice). Returns false when
    // the run must end without an end notice (a Microsoft 365 profile that failed its check). Empty: a
    // save saves nothing and ends as completed.
    std::function<bool(ConversionState&, IFrameServices&)> save;

    // A fresh source object; null when the key has no maker.
    std::unique_ptr<IMailSource> Make(SourceKey key, ConversionState& state, IFrameServices& frame) const;
};

// The program's table: every source class and the save job.
const WorkerSourceTable& DefaultWorkerSources();

} // namespace velquin
