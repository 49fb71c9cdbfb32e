// A folder of our store: the folder the save writes into, IMessageFolder of the store behind the session
// (CRdoStore::GetRootFolder, then FindSubfolder and AddSubfolder). An item is saved into it with
// SaveMessage; a drafts folder says so by its DefaultFolderType.
#pragma once

#include "mapi/IMessageStore.h"

namespace velquin
{

using CRdoFolder = IMessageFolder;

} // namespace velquin
