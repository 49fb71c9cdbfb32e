// The view load of a selected node as the sources of mailbox files share it: the node named in the
// progress dialog, a mail node's rows cut from its mailbox file by the engine as the chosen client lists
// them, and a load that throws named, with what it listed before kept.
#pragma once

#include "engine/CMailboxEngine.h"
#include "records/MailRecords.h"
#include "state/IFrameServices.h"
#include "state/MailClientTable.h"
#include "state/ReaderHandles.h"
#include "state/SourceSelection.h"

#include <functional>
#include <string>

namespace velquin
{

// How a mail node's messages are listed: by the chosen client's lister, except a Google Takeout "All
// mail" file among mbox files, which the Takeout reader lists by label.
MailLister MailListerFor(const SourceSelection& selection, const std::string& path);

// The rows of a mail node's mailbox file, listed through engine as MailListerFor says.
void ListMailboxNode(CMailboxEngine& engine, const SourceSelection& selection,
                     const stParentChildRelationShip& node);

// The load of the selected node (m_pSelectedFolder); nothing when none is selected. The node is named in
// the progress dialog (by its last path part when files were picked or a file list is used) and handed to
// load as a copy, as a load may select anew. A load that throws is named with the node's path
// (NoteLoadEndedOnError); what it listed before stays.
void LoadSelectedNode(IFrameServices& frame, const BrowseSections& browse,
                      const std::function<void(const stParentChildRelationShip&)>& load);

} // namespace velquin
