// Rendering of message items as MIME, HTML, RTF and text documents.
#include "store/MessageRenderer.h"
#include "store/EmlImporter.h"

#include <gtest/gtest.h>

using namespace velquin;

// Attachments of every size come back as parts under their names, an empty one too (it has no buffer
// at all, which GMime refuses with a critical that the tests make fatal).
TEST(MessageRenderer, MimeKeepsAttachmentsOfEverySize)
{
    for (size_t size : {size_t(0), size_t(1), size_t(70000)})
    {
        MapiMessage item;
        item.Props().SetText(PR_SUBJECT, "files");
        Bytes data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t(i * 7);
        item.AddFileAttachment("file.bin", data)
            .props.SetText(PR_ATTACH_MIME_TAG, "application/octet-stream");
        const std::string mime = RenderMime(item);
        EXPECT_NE(mime.find("file.bin"), std::string::npos) << size;

        EmlImporter importer;
        const MapiMessage back = importer.Import(mime);
        ASSERT_EQ(back.Attachments().size(), 1u) << size;
        const Bytes* bytes = back.Attachments()[0].props.GetBinary(PR_ATTACH_DATA_BIN);
        ASSERT_NE(bytes, nullptr) << size;
        EXPECT_EQ(*bytes, data) << size;
    }
}
