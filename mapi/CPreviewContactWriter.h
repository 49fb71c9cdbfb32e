// The book's contact and list writers of the contacts object (CPreviewContact::SaveContact and
// SaveDistributionList, with the list's m_arrDistLists): one contact save request into an Outlook contact
// item ("IPM.Contact"), one list into an "IPM.DistList" item. They sit beside the appointment and task
// items so that the save writes contacts without the book readers of contacts/CPreviewContact.h.
#pragma once

#include "mapi/IMessageStore.h"
#include "mapi/MapiMessage.h"
#include "records/ItemRepair.h"
#include "records/ItemSaveRequest.h"
#include "records/SaveOutcome.h"

#include <vector>

namespace velquin
{

class CPreviewContactWriter
{
public:
    // The members of the one distribution list being saved.
    std::vector<DIST_List> m_arrDistLists;

    // Writes the request as a contact into the folder: its message class, the read flag (the request's
    // m_nMessageFlags becomes 1), every non-empty field of the ContactSaveDetails (a prefix or suffix of
    // exactly "0" is not a name part and is left out), the subject and body of the context, and what
    // Outlook derives from them. Counts the contact as saved in the outcome (with the repairs its reading
    // made, when there are any), or as failed with the reason when the folder refuses it; a request
    // without a context is refused the same way.
    void SaveContact(IMessageFolder& folder, ItemSaveRequest& request, SaveOutcome& outcome,
                     const std::vector<ItemRepair>& repairs = {}) const;

    // The item SaveContact writes, without saving it.
    static MapiMessage BuildContact(ItemSaveRequest& request);

    // Writes one "IPM.DistList" item into the folder: the list name and body of the request's context
    // and one one-off member per entry of m_arrDistLists (a member without an address is kept with an
    // empty one). Counted as saved (with the repairs its reading made, when there are any), or as failed
    // with the reason, in the outcome.
    void SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request, SaveOutcome& outcome,
                              const std::vector<ItemRepair>& repairs = {}) const;
    // The same for a list of these members, which m_arrDistLists keeps.
    void SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request,
                              const std::vector<DIST_List>& members, SaveOutcome& outcome,
                              const std::vector<ItemRepair>& repairs = {});
};

} // namespace velquin
