// Fuzzes the reader of a Google contacts CSV: any bytes give contacts whose every text is UTF-8, with
// issues that point into the input, and every contact maps onto a card of UTF-8 fields whose photo, when
// the CSV holds one, is its picture.
#include "contacts/ContactPhoto.h"
#include "contacts/GoogleContactsCsv.h"
#include "platform/TextConv.h"
#include "takeout/GoogleContactCard.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const GoogleCsvContents contents = ReadGoogleContactsCsv(text);
    for (const std::string& column : contents.arrColumns)
        if (!IsValidUtf8(column))
            std::abort();
    for (const ContactReadIssue& issue : contents.arrIssues)
        if (issue.nOffset > size || !IsValidUtf8(issue.Text()))
            std::abort();
    for (const GoogleContact& contact : contents.arrContacts)
    {
        const ContactCard card = GoogleContactCard(contact);
        for (const auto& [field, value] : card.Fields())
            if (value.empty() || !IsValidUtf8(value))
                std::abort();
        for (const std::string& note : card.LeftOut())
            if (!IsValidUtf8(note))
                std::abort();
        // A picture the CSV holds (a data: URI) is the card's picture.
        if (!ContactPhotoFromText(contact.strPhoto).strBytes.empty() && card.Picture().empty())
            std::abort();
    }
    return 0;
}
