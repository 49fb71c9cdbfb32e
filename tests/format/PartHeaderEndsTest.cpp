// A part header that runs into the part's content gets the empty line that ends it; every other message
// is parsed as it stands.
#include "format/PartHeaderEnds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace velquin;

// EndPartHeaders gives the whole repaired message when a part's header runs straight into its
// content, and nullopt when the message is to be parsed as it stands. The CR LF case shows that
// the inserted empty line uses the message's own line ends.
TEST(PartHeaderEnds, EmptyLinePutWhereAPartHeaderRunsIntoItsContent)
{
    // A multipart header declaring boundary b; most cases append their parts to it.
    const std::string head = "Content-Type: multipart/mixed; boundary=\"b\"\n\n";
    const struct
    {
        const char* id;
        std::string message;
        // nullopt means no repair is expected: a folded field, a part with no lines before the
        // next delimiter, and text after the closing delimiter are all left alone.
        std::optional<std::string> repaired;
    } cases[] = {
        {"base64_after_disposition",
         head + "--b\nContent-Type: application/zip; name=\"a.zip\"\nContent-Disposition: "
                "attachment\nUEsDBA==\n--b--\n",
         head + "--b\nContent-Type: application/zip; name=\"a.zip\"\nContent-Disposition: "
                "attachment\n\nUEsDBA==\n--b--\n"},
        {"crlf_keeps_crlf",
         "Content-Type: multipart/mixed; BOUNDARY=b\r\n\r\n--b\r\nContent-Type: "
         "text/plain\r\nhello\r\n--b--\r\n",
         "Content-Type: multipart/mixed; BOUNDARY=b\r\n\r\n--b\r\nContent-Type: "
         "text/plain\r\n\r\nhello\r\n--b--\r\n"},
        {"no_header_at_all", head + "--b\nhello\n--b--\n", head + "--b\n\nhello\n--b--\n"},
        {"folded_field_is_header", head + "--b\nContent-Type: text/plain;\n charset=utf-8\n\nx\n--b--\n",
         std::nullopt},
        {"well_formed", head + "--b\nContent-Type: text/plain\n\nNot: a header\n--b--\n", std::nullopt},
        {"empty_part_then_delimiter", head + "--b\n--b\nContent-Type: text/plain\n\nx\n--b--\n",
         std::nullopt},
        {"dashes_in_body_text",
         head + "--b\nContent-Type: text/plain\n\n-----Original Message-----\nhi\n--b--\n", std::nullopt},
        {"undeclared_boundary", "Subject: s\n\n--x\nnot a part\n", std::nullopt},
        {"closing_delimiter_ends_parts", head + "--b--\nepilogue text\n", std::nullopt},
    };
    // Each message is checked on its own; the id names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(EndPartHeaders(c.message), c.repaired) << c.id;
}
