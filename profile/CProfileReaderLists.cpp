// The profile reader's address books: Mork books read and saved, and the distribution-list writer.
#include "profile/CProfileReader.h"

#include "profile/MorkAddressBook.h"

namespace velquin
{

AddressBookContents CProfileReader::ParseMorkAddressBook(const std::string& path)
{
    return StashBook(ReadMorkAddressBookFile(path), m_vecMorkContacts, m_vecMorkLists);
}

void CProfileReader::SaveDistributionList(IMessageFolder& folder, ItemSaveRequest& request)
{
    const int output = m_state.m_output.m_nOutputType;
    if (output != kOutputPst && output != kOutputOffice365 && output != kOutputMsg)
    {
        const SaveItemContext* context = request.m_pContext;
        const std::string name = context ? context->m_strSubject : std::string();
        m_state.m_outcome.m_saveOutcome.ItemsUnsupported(
            "distribution list \"" + name + "\": lists are saved into a PST or as MSG files only");
        return;
    }
    CPreviewContact writer;
    writer.m_arrDistLists = m_arrDistList;
    writer.SaveDistributionList(folder, request, m_state.m_outcome.m_saveOutcome);
}

} // namespace velquin
