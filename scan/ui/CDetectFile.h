// The wait dialog of the mailbox file check: it runs the check on its own thread and closes when the
// check has ended; the answer is then in the state's m_nValidMailbox.
#pragma once

#include "scan/CDetectFileThread.h"
#include "scan/ui/CJobDialog.h"
#include "state/ConversionState.h"

namespace velquin
{

class CDetectFile : public CJobDialog
{
public:
    CDetectFile(wxWindow* parent, ConversionState& state);

private:
    CDetectFileThread m_thread;
};

} // namespace velquin
