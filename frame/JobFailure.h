// A job that ended on an exception escaping its worker (out of memory, most often): the words the window
// shows for it, and the state put right, since the worker's own end (Save enabled again, no job running)
// never ran. Such a job is never passed over in silence.
#pragma once

#include "state/ConversionState.h"

#include <exception>
#include <string>

namespace velquin
{

// The exception's message; "out of memory" for an allocation failure, "an unknown error" for an
// exception that is not a standard one. Empty when there is no failure.
std::string JobFailureText(std::exception_ptr failure);

// Settles the state after the job of mode ended on failure: no job runs, no stop request is left and,
// after a scan or a save, Save is enabled again. A save is recorded as incomplete, ended on the error, and
// the log gets the lines of what it had done and the error. Returns JobFailureText(failure).
std::string SettleFailedJob(ConversionState& state, int mode, std::exception_ptr failure);

} // namespace velquin
