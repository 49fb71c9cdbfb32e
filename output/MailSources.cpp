// The source classes by key.
#include "output/MailSources.h"

#include "engine/CMailboxEngine.h"
#include "profile/CProfileReader.h"
#include "sources/CClawsMail.h"
#include "sources/CMacLiveMail.h"
#include "sources/CMacMBOX.h"
#include "sources/CMbxFile.h"
#include "sources/COperaMail.h"
#include "takeout/CGoogleTakeOutReader.h"

namespace velquin
{
namespace
{

// The engine a Takeout source label-scans and lists the export's mbox files with, made before the
// reader that borrows it (a base is built before the class's own members).
struct TakeoutEngine
{
    TakeoutEngine(ConversionState& state, IFrameServices& frame) : engine(state, frame) {}
    CMailboxEngine engine;
};

// A Google Takeout export: the reader on the state's handles, owning the engine it borrows.
class TakeoutSource : private TakeoutEngine, public CGoogleTakeOutReader
{
public:
    TakeoutSource(ConversionState& state, IFrameServices& frame)
        : TakeoutEngine(state, frame),
          CGoogleTakeOutReader(ReaderHandlesOf(state, frame), BrowseSectionsOf(state), engine)
    {
    }
};

} // namespace

std::unique_ptr<IMailSource> MakeMailSource(SourceKey key, ConversionState& state, IFrameServices& frame)
{
    switch (key)
    {
    case SourceKey::MbxFile:
        return std::make_unique<SourceOnState<CMbxFile>>(state, frame);
    case SourceKey::ProfileReader:
        return std::make_unique<CProfileReader>(state, frame);
    case SourceKey::MacMbox:
        return std::make_unique<SourceOnState<CMacMBOX>>(state, frame);
    case SourceKey::MacLiveMail:
        return std::make_unique<SourceOnState<CMacLiveMail>>(state, frame);
    case SourceKey::ClawsMail:
        return std::make_unique<SourceOnState<CClawsMail>>(state, frame);
    case SourceKey::OperaMail:
        return std::make_unique<SourceOnState<COperaMail>>(state, frame);
    case SourceKey::GoogleTakeout:
        return std::make_unique<TakeoutSource>(state, frame);
    case SourceKey::Engine:
        return std::make_unique<CMailboxEngine>(state, frame);
    }
    return nullptr;
}

} // namespace velquin
