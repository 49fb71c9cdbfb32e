// The store and MSG save of an address-book node: its book, as the reader of its file type gives it
// (profile/AddressBookNode.h), handed on card by card and list by list.
#include "output/CSavetoAll.h"

#include "contacts/CPreviewContact.h"
#include "profile/AddressBookNode.h"

namespace velquin
{

void CSavetoAll::ReadAddressBookFolder(const stParentChildRelationShip& folder, NodeItemSink& sink)
{
    // Every book's cards, and its lists when it keeps them, are handed on the same way whatever read them.
    const AddressBookContents read = ReadAddressBookNode(m_state, folder);
    YieldBookItems(read, "address book \"" + folder.strName + "\" (" + folder.strPath + ")", true, sink,
                   {[this] { UpdateProgressThrottled(); },
                    [this] { return bool(m_state.m_job.m_bStopProcess); },
                    [&](const std::string& text)
                    { m_frame.AddLogWarning("Address book " + folder.strPath + ": " + text); }});
}

} // namespace velquin
