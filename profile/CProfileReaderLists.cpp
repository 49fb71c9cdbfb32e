// The distribution-list writer of the profile reader: a list and its members into a store folder.
#include "profile/CProfileReader.h"

#include "store/CRdoError.h"
#include "store/ContactItem.h"

namespace velquin
{

void CProfileReader::SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request)
{
    const SaveItemContext* context = request.m_pContext;
    const std::string name = context ? context->m_strSubject : std::string();
    SaveOutcome& outcome = m_state.m_saveOutcome;
    if (m_state.m_nOutputType != kOutputPst && m_state.m_nOutputType != kOutputOffice365)
    {
        outcome.ItemsUnsupported("distribution list \"" + name + "\": lists are saved into a PST only");
        return;
    }
    try
    {
        MapiMessage item;
        item.Props().SetText(PR_MESSAGE_CLASS, "IPM.DistList");
        request.m_nMessageFlags = 1;
        item.Props().SetLong(PR_MESSAGE_FLAGS, 1);
        for (const DIST_List& member : m_arrDistList)
            AddDistListMember(item, member.m_strName, member.m_strAddress);
        CompleteDistList(item);
        if (!name.empty())
            SetDistListName(item, name);
        if (context && !context->m_strBody.empty())
            item.Props().SetText(PR_BODY, context->m_strBody);
        folder.SaveMessage(item, 0);
        outcome.ItemSaved();
    }
    catch (const CRdoError& e)
    {
        outcome.ItemFailed("distribution list", name, folder.Name(), e.what());
    }
}

} // namespace velquin
