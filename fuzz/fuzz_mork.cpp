// Fuzzes the Mork tokenizer and the address-book mapping: any text gives tables whose rows exist, lists
// whose members are cards of the book, and cards whose fields are UTF-8.
#include "contacts/MorkAddressBook.h"
#include "contacts/MorkDocument.h"
#include "platform/TextConv.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MorkDocument doc = ParseMork(text);
    for (const auto& table : doc.Tables())
        for (uint32_t row : table.arrRows)
            if (row >= doc.Rows().size())
                std::abort();
    for (const auto& row : doc.Rows())
        for (const auto& cell : row.arrCells)
        {
            doc.ColumnName(cell.nColumn);
            doc.Value(cell);
        }
    const AddressBookContents book = ReadMorkAddressBook(text);
    for (const ContactCard& card : book.arrCards)
    {
        if (card.Empty())
            std::abort();
        for (const auto& [field, value] : card.Fields())
            if (!IsValidUtf8(value))
                std::abort();
    }
    for (const ContactList& list : book.arrLists)
        for (uint32_t member : list.arrMembers)
            if (member >= book.arrCards.size())
                std::abort();
    return 0;
}
