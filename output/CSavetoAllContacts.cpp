// The store and MSG save of an address-book node: its book, as the reader of its file type gives it
// (profile/AddressBookNode.h), written card by card and list by list.
#include "output/CSavetoAll.h"

#include "contacts/CPreviewContact.h"
#include "profile/AddressBookNode.h"

namespace velquin
{

void CSavetoAll::SaveAddressBookFolder(const stParentChildRelationShip& folder, IMessageFolder& output)
{
    ContactSaveRun run{m_state.m_outcome.m_saveOutcome, [this] { UpdateProgressThrottled(); },
                       [this] { return bool(m_state.m_job.m_bStopProcess); }};
    // Every book's cards, and its lists when it keeps them, are written the same way whatever read them.
    const AddressBookContents read = ReadAddressBookNode(m_state, folder);
    ReportBookReading(read, "address book \"" + folder.strName + "\" (" + folder.strPath + ")", run,
                      [&](const std::string& text)
                      { m_frame.AddLogWarning("Address book " + folder.strPath + ": " + text); });
    CPreviewContact().SaveContactsAndLists(read.arrCards, read.arrLists, output, run);
}

} // namespace velquin
