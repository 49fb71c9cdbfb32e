// The contacts object shared by every contact source: here the contact writer, which turns one contact
// save request into an Outlook contact item ("IPM.Contact") in a store folder.
#pragma once

#include "frame/FrameRecords.h"
#include "output/ItemSaveRequest.h"
#include "store/IMessageStore.h"

#include <vector>

namespace velquin
{

class CPreviewContact
{
public:
    // The members of the one distribution list being saved.
    std::vector<DIST_List> m_arrDistLists;

    // Writes the request as a contact into the folder: its message class, the read flag (the request's
    // m_nMessageFlags becomes 1), every non-empty field of the ContactSaveDetails (a prefix or suffix of
    // exactly "0" is not a name part and is left out), the subject and body of the context, and what
    // Outlook derives from them. Counts the contact as saved in the outcome, or as failed with the reason
    // when the folder refuses it; a request without a context is refused the same way.
    void SaveContact(IMessageFolder& folder, ItemSaveRequest& request, SaveOutcome& outcome) const;

    // The item SaveContact writes, without saving it.
    static MapiMessage BuildContact(ItemSaveRequest& request);
};

} // namespace velquin
