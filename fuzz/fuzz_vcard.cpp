// Fuzzes the vCard reader and the card mapping: any text gives cards in order, inside the text, with
// upper-case names and UTF-8 values, and every card maps onto a contact whose fields are UTF-8.
#include "contacts/VCardContact.h"
#include "contacts/VCardParser.h"
#include "platform/TextConv.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VCardLimits limits;
    limits.nMaxLineBytes = 4096; // small enough that the fuzzer reaches the limit
    limits.nMaxProperties = 64;
    CVCardParser parser(text, limits);
    VCard card;
    size_t last = 0;
    bool first = true;
    while (parser.Next(card))
    {
        if (card.nOffset >= size || (!first && card.nOffset <= last) || card.arrProperties.size() > 64)
            std::abort();
        first = false;
        last = card.nOffset;
        for (const VCardProperty& p : card.arrProperties)
        {
            if (p.strName.empty() || p.nOffset >= size || !IsValidUtf8(p.strValue))
                std::abort();
            for (char c : p.strName)
                if (c >= 'a' && c <= 'z')
                    std::abort();
            if (SplitVCardValue(p.strValue, ';').empty())
                std::abort();
        }
        const ContactCard contact = ContactCardFromVCard(card);
        for (const auto& [field, value] : contact.Fields())
            if (value.empty() || !IsValidUtf8(value))
                std::abort();
    }
    for (const VCardIssue& issue : parser.Issues())
        if (issue.nOffset > size)
            std::abort();
    return 0;
}
