// The name order every folder walk lists in, and a scanned node's place in the folder tree: what the
// sources that walk folders (and the Takeout reader) share.
#pragma once

#include "records/MailRecords.h"
#include "state/IFrameServices.h"
#include "state/ScanRecords.h"

#include <string>

namespace velquin
{

// Names that start with a number first, by its value (the clients number their messages, "10" after "9"),
// then the others by name, so that every listing is the same on every run.
bool MessageNameLess(const std::string& a, const std::string& b);

// Inserts node under parent (the scan root or a folder's item) and records it in m_arrRelations;
// returns its item, which node.hItem also holds then.
TreeItem InsertFolderNode(ScanRecords& scan, IFrameServices& frame, stParentChildRelationShip& node,
                          TreeItem parent);

} // namespace velquin
