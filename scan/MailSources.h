// The one place the source classes are made: the client table (state/MailClientTable.h) names the
// chosen client's one source by its key (ClientSource), and this makes the object of that key. The
// scan workers ask here, and RunClientSaveJob hands the save its source; tests hand the workers tables
// of their own.
#pragma once

#include "engine/CMailboxEngine.h"
#include "state/ConversionState.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"
#include "state/MailClientTable.h"
#include "state/ReaderHandles.h"

#include <functional>
#include <memory>

namespace velquin
{

// A fresh source object of the class the key names, working on state and reporting to frame. Every key
// has one (a test asks for each key of kSourceKeys).
std::unique_ptr<IMailSource> MakeMailSource(SourceKey key, ConversionState& state, IFrameServices& frame);

class CSavetoAll;
// The program's save (output/SaveJob.h) through a fresh source of the chosen client (ClientSource), which
// serves the whole save: its mail nodes and the others.
bool RunClientSaveJob(ConversionState& state, IFrameServices& frame,
                      const std::function<void(CSavetoAll&)>& prepare = {});

// The engine a source reads its messages with, made before the source that borrows it (a base is built
// before the class's own members and before the bases that follow it).
struct OwnedEngine
{
    OwnedEngine(ConversionState& state, IFrameServices& frame) : engine(state, frame) {}
    CMailboxEngine engine;
};

// A source class made on the state, as the program makes it: the class takes the state's narrow handles,
// never the state itself, and the mailbox engine this object owns.
template <class Source>
class SourceOnState : private OwnedEngine, public Source
{
public:
    SourceOnState(ConversionState& state, IFrameServices& frame)
        : OwnedEngine(state, frame), Source(ReaderHandlesOf(state, frame), BrowseSectionsOf(state), engine)
    {
    }
};

} // namespace velquin
