// Fills in what the import of a Mac mailbox's mail missed (its body or attachments) from the engine's own
// reading of the message.
#pragma once

#include "mapi/MapiMessage.h"
#include "state/IFrameServices.h"

#include <string>

namespace velquin
{

// Mail of Mac mailboxes can reach the importer in a shape it reads without its body or attachments, so
// the engine's own reading of the file fills what is missing. What the import did carry is left as it is:
// adding an attachment a second time would give the user two copies of it. The repair runs on the
// writer threads, several mails at once: it has an engine, a state and an attachments folder of its own,
// and touches nothing of the save's.
void RepairMacMboxItem(IFrameServices& frame, MapiMessage& item, const std::string& message);

} // namespace velquin
