// The one place the source classes are made: the client table (state/MailClientTable.h) names the
// chosen client's one source by its key (ClientSource), and this makes the object of that key. The
// scan workers ask here, and RunClientSaveJob hands the save its source; tests hand the workers tables
// of their own.
#pragma once

#include "engine/CMailboxEngine.h"
#include "profile/CProfileReader.h"
#include "state/ConversionState.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"
#include "state/MailClientTable.h"
#include "state/ReaderHandles.h"

#include <concepts>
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

// The engine a source class reads its messages with, made before the class that borrows it (a base is
// built before the class's own members).
struct OwnedEngine
{
    OwnedEngine(ConversionState& state, IFrameServices& frame) : engine(state, frame) {}
    CMailboxEngine engine;
};

// The profile reader a source class lists its folders' items through, made before the class that borrows
// it.
struct OwnedProfileReader
{
    OwnedProfileReader(ConversionState& state, IFrameServices& frame) : profileReader(state, frame) {}
    CProfileReader profileReader;
};

// A source class that reads messages through the mailbox engine it is handed.
template <class Source>
concept ReadsThroughEngine = std::constructible_from<Source, ReaderHandles, BrowseSections, CMailboxEngine&>;
// A source class that lists its folders' items through the profile reader it is handed.
template <class Source>
concept ReadsThroughProfileReader =
    std::constructible_from<Source, ReaderHandles, BrowseSections, CProfileReader&>;
// A source class that reads messages through the engine and its address books through the profile reader.
template <class Source>
concept ReadsThroughEngineAndProfileReader =
    std::constructible_from<Source, ReaderHandles, BrowseSections, CMailboxEngine&, CProfileReader&>;

// A source class made on the state, as the program makes it: the class takes the state's narrow
// handles, never the state itself.
template <class Source>
class SourceOnState : public Source
{
public:
    SourceOnState(ConversionState& state, IFrameServices& frame)
        : Source(ReaderHandlesOf(state, frame), BrowseSectionsOf(state))
    {
    }
};

// The same for a class that reads through the engine: this object owns the engine it borrows.
template <class Source>
requires ReadsThroughEngine<Source>
class SourceOnState<Source> : private OwnedEngine, public Source
{
public:
    SourceOnState(ConversionState& state, IFrameServices& frame)
        : OwnedEngine(state, frame), Source(ReaderHandlesOf(state, frame), BrowseSectionsOf(state), engine)
    {
    }
};

// The same for a class that lists through the profile reader: this object owns the reader it borrows.
template <class Source>
requires ReadsThroughProfileReader<Source>
class SourceOnState<Source> : private OwnedProfileReader, public Source
{
public:
    SourceOnState(ConversionState& state, IFrameServices& frame)
        : OwnedProfileReader(state, frame),
          Source(ReaderHandlesOf(state, frame), BrowseSectionsOf(state), profileReader)
    {
    }
};

// And for a class that borrows both.
template <class Source>
requires ReadsThroughEngineAndProfileReader<Source>
class SourceOnState<Source> : private OwnedEngine, private OwnedProfileReader, public Source
{
public:
    SourceOnState(ConversionState& state, IFrameServices& frame)
        : OwnedEngine(state, frame), OwnedProfileReader(state, frame),
          Source(ReaderHandlesOf(state, frame), BrowseSectionsOf(state), engine, profileReader)
    {
    }
};

} // namespace velquin
