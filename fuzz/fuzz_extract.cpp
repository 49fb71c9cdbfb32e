// libFuzzer harness for message extraction: the MIME repair, line-end normalisation, and the message
// object reading the result (header decoding, the attachment walk, charset fallbacks).
#include "engine/MimeRepair.h"
#include "format/CdoMessage.h"
#include "format/MessageSummary.h"
#include "format/MimeCharset.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{

bool ContainsAppleMail(std::string_view text)
{
    static constexpr std::string_view kNeedle = "apple-mail";
    for (size_t i = 0; i + kNeedle.size() <= text.size(); ++i)
    {
        size_t j = 0;
        while (j < kNeedle.size() && (text[i + j] | 0x20) == kNeedle[j])
            ++j;
        if (j == kNeedle.size())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velquin::fuzz::MakeGLibCriticalsFatal();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string normalized = velquin::NormalizeLineEndings(input);
    if (normalized.find('\r') != std::string::npos || normalized.size() > input.size())
        std::abort();

    // Only a message whose boundary names Apple Mail may be rewritten; every other one passes unchanged.
    const std::string repaired = velquin::RepairMimeStructure(input);
    if (!ContainsAppleMail(input) && repaired != input)
        std::abort();

    // The summary pass behind mail rows reads the same names as the full parse.
    const velquin::MessageSummary summary = velquin::SummarizeMessage(repaired);
    velquin::CdoMessage message;
    if (message.LoadFromMemory(repaired))
    {
        // Opt-in differential run (VELQUIN_FUZZ_DIFF=1): GMime reads some broken headers in its own
        // way (a first Content-Type it cannot parse, a NUL inside a field), so this finds differences
        // to look at rather than faults.
        if (std::getenv("VELQUIN_FUZZ_DIFF"))
        {
            std::vector<std::string> names;
            for (const velquin::CdoAttachment& attachment : message.Attachments())
                names.push_back(attachment.FileName());
            if (names != summary.arrAttachmentNames ||
                (input.find('\0') == std::string_view::npos && message.Subject() != summary.strSubject))
                std::abort();
        }
        (void)message.To();
        (void)message.From();
        (void)message.CC();
        (void)message.Subject();
        (void)message.SentOn();
        (void)message.ReceivedTime();
        for (const velquin::CdoAttachment& attachment : message.Attachments())
            (void)attachment.Content();
    }
    (void)velquin::DecodeHeaderText(input.substr(0, 4096), true);
    return 0;
}
