// Fuzzes the text address books of the other mail clients: any bytes read as an Opera hotlist give
// folders whose every position finds its folder and cards of UTF-8 text, read as a contact text export
// give records of UTF-8 fields whose groups are all listed and whose cards are UTF-8, and read as Mozilla
// Mail's LDIF or tab-separated export give UTF-8 cards, lists whose members are cards of the book and
// issues inside the bytes.
#include "contacts/ContactTextExport.h"
#include "contacts/LdifAddressBook.h"
#include "contacts/MozillaTextExport.h"
#include "contacts/OperaAddressBook.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

namespace
{

void CheckCards(const std::vector<ContactCard>& cards)
{
    for (const ContactCard& card : cards)
        for (const auto& [field, value] : card.Fields())
            if (value.empty() || !IsValidUtf8(value))
                std::abort();
}

void CheckBook(const AddressBookContents& book, size_t size)
{
    CheckCards(book.arrCards);
    for (const ContactList& list : book.arrLists)
        for (uint32_t member : list.arrMembers)
            if (member >= book.arrCards.size() || !IsValidUtf8(list.strName))
                std::abort();
    for (const ContactReadIssue& issue : book.arrIssues)
        if (issue.nOffset > size)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const OperaAddressBook book = ReadOperaAddressBook(text);
    CheckCards(OperaContactCards(book, ""));
    for (const OperaFolderPosition& folder : CollectOperaFolderPaths(book))
    {
        const OperaFolderEntry* found = FindOperaFolder(book, folder.strPosition);
        if (!found || found->m_wsName != folder.strName || !IsValidUtf8(folder.strName))
            std::abort();
        CheckCards(OperaContactCards(book, folder.strPosition));
    }

    const ContactTextExport read = ReadContactTextExport(text);
    for (const ContactExportRecord& record : read.arrRecords)
    {
        if (record.nOffset > size ||
            (!record.strGroup.empty() && std::find(read.arrGroups.begin(), read.arrGroups.end(),
                                                   record.strGroup) == read.arrGroups.end()))
            std::abort();
        for (const std::string& field : record.arrFields)
            if (!IsValidUtf8(field))
                std::abort();
    }
    CheckCards(ExportGroupContents(read, "").arrCards);
    for (const std::string& group : read.arrGroups)
        CheckCards(ExportGroupContents(read, group).arrCards);

    CheckBook(ReadLdifAddressBook(text), size);
    CheckBook(ReadMozillaTextExport(text), size);
    return 0;
}
