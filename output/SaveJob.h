// The save job that the worker runs while the progress dialog waits: it works out the target, opens the
// output store, chooses the saver by the client family and runs its file or store save. Free of windows:
// it reaches the window only through IFrameServices.
#pragma once

#include "state/ConversionState.h"
#include "state/IFrameServices.h"
#include "state/IMailSource.h"

#include <functional>

namespace velquin
{

class CSavetoAll;

// Runs one save. Returns false when the run must end without an end notice (a Microsoft 365 profile
// that failed its check); true otherwise, also when nothing was ticked. The outcome (saved, failed and
// filtered counts, the failures and an error that ended the save) is in state.m_outcome.m_saveOutcome, and
// each failure is also written to the conversion log. prepare, when given, is called on the saver before it
// runs (tests put fake operations there). source is the chosen client's one source, made by the caller
// (scan/MailSources.h): the save reads every ticked node through it, so that a calendar database or a
// Tasks.json whose lists are many nodes is read once; null: every mail node is the mailbox file at its
// path, and nothing else is read.
bool RunSaveJob(ConversionState& state, IFrameServices& frame, IMailSource* source,
                const std::function<void(CSavetoAll&)>& prepare = {});

} // namespace velquin
