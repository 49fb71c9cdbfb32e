// Fuzzes the import of an RFC 822 message into the message model and every output made from it: the
// .msg file, the HTML, RTF, text and MIME renderings, and the compressed RTF body read back.
#include "fuzz/FuzzSupport.h"
#include "mapi/CompressedRtf.h"
#include "mime/EmlImporter.h"
#include "mime/MessageRenderer.h"
#include "msg/MsgWriter.h"
#include "platform/CRdoError.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::MakeGLibCriticalsFatal();
    try
    {
        EmlImporter importer;
        const MapiMessage message =
            importer.Import(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)BuildMsgFile(message);
        (void)RenderHtml(message);
        (void)RenderRtf(message);
        (void)RenderText(message);
        (void)RenderMime(message);
        if (const Bytes* rtf = message.Props().GetBinary(PR_RTF_COMPRESSED))
            if (!DecompressRtf(*rtf))
                std::abort(); // our own compressed body must always read back
    }
    catch (const CRdoError&)
    {
    }
    return 0;
}
