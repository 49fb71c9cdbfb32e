// Mac MBOX mail saved as files: the engine's reading of the message fills a body or attachment that the
// imported item lacks, never adds a second copy, and leaves none of its own files behind.
#include "sources/MacMboxRepair.h"
#include "SaveTestFrame.h"
#include "engine/WorkFolder.h"
#include "mapi/PropTags.h"
#include "mime/EmlImporter.h"

#include <gtest/gtest.h>

namespace velquin::test::save
{
namespace
{

const char kMessage[] = "From: a@example.com\r\n"
                        "To: b@example.com\r\n"
                        "Subject: Photo\r\n"
                        "MIME-Version: 1.0\r\n"
                        "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
                        "\r\n"
                        "--b1\r\n"
                        "Content-Type: text/plain; charset=us-ascii\r\n"
                        "\r\n"
                        "See the picture.\r\n"
                        "--b1\r\n"
                        "Content-Type: image/png; name=\"pic.png\"\r\n"
                        "Content-Disposition: attachment; filename=\"pic.png\"\r\n"
                        "Content-Transfer-Encoding: base64\r\n"
                        "\r\n"
                        "iVBORw0KGgo=\r\n"
                        "--b1--\r\n";

TEST(MacMboxRepair, FillsWhatTheImportLackedAndNothingTwice)
{
    const std::string message = kMessage;

    struct Case
    {
        const char* name;
        bool dropBody;
        bool dropAttachments;
    };
    for (const Case c : {Case{"complete import", false, false}, Case{"no body", true, false},
                         Case{"no attachment", false, true}, Case{"neither", true, true}})
    {
        RecordingFrame frame;
        MapiMessage item = EmlImporter().Import(message);
        if (c.dropBody)
            item.Props().Remove(PR_BODY);
        if (c.dropAttachments)
            item.Attachments().clear();

        RepairMacMboxItem(frame, item, message);

        EXPECT_NE(item.Body().find("See the picture."), std::string::npos) << c.name;
        ASSERT_EQ(item.Attachments().size(), 1u) << c.name;
        const MapiAttachment& a = item.Attachments()[0];
        EXPECT_EQ(a.props.GetText(PR_ATTACH_LONG_FILENAME), "pic.png") << c.name;
        const Bytes* data = a.props.GetBinary(PR_ATTACH_DATA_BIN);
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(data->size(), 8u) << c.name;
        EXPECT_FALSE(std::filesystem::exists(MakeAttachmentFolder() / "pic.png")) << c.name;
    }
}

// A message of one text part that names a file (a type without its subtype reads as plain text): the
// engine reads that part as an attachment and as the body, the importer as the body; the repair adds no
// second copy of the text as a file.
TEST(MacMboxRepair, AddsNoCopyOfTheBodyAsAFile)
{
    const std::string message = "From: a@example.com\r\nSubject: Invalid type\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: application-x-gzip; name=\"document.xml.gz\"\r\n\r\n"
                                "blah blah blah\r\n";
    RecordingFrame frame;
    MapiMessage item = EmlImporter().Import(message);
    RepairMacMboxItem(frame, item, message);
    EXPECT_NE(item.Body().find("blah blah blah"), std::string::npos);
    EXPECT_TRUE(item.Attachments().empty());
}

} // namespace
} // namespace velquin::test::save
