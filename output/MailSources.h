// The one place the source classes are made: the client table (records/MailClientTable.h) names the
// source of each of the chosen client's jobs by its key, and this makes the object of that key. The
// scan workers and the save ask here; tests hand the workers tables of their own.
#pragma once

#include "records/ConversionState.h"
#include "records/IFrameServices.h"
#include "records/IMailSource.h"
#include "records/MailClientTable.h"

#include <memory>

namespace velquin
{

// A fresh source object of the class the key names, working on state and reporting to frame.
std::unique_ptr<IMailSource> MakeMailSource(SourceKey key, ConversionState& state, IFrameServices& frame);

} // namespace velquin
