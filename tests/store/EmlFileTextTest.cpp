// The .eml text of a mailbox message: the message alone, without the separator line, a byte order mark
// or the client's X-Mozilla-* status fields, with the separator's date as its Date when it has none (the
// sent date every other writer gives it); everything else byte for byte.
#include "mime/EmlFileText.h"

#include <gtest/gtest.h>

#include <string>

using namespace velquin;

TEST(EmlFileText, TheMessageAloneByteForByte)
{
    const std::string body = "\nX-Mozilla-Status: stays in the body\nFrom here on\n";
    const struct
    {
        const char* id;
        std::string message;
        std::string eml;
        bool copied; // the text had to be rebuilt
    } cases[] = {
        {"separator_and_status_fields",
         "From - Wed Jul  2 10:52:37 2003\nX-Mozilla-Status: 0001\nX-Mozilla-Status2: "
         "00000000\nX-Mozilla-Keys:"
         "                   \nSubject: s\n" +
             body,
         "Date: Wed, 2 Jul 2003 10:52:37 +0000\nSubject: s\n" + body, true},
        {"folded_status_field_and_crlf",
         "From - Wed Jul  2 10:52:37 2003\r\nSubject: s\r\nx-mozilla-keys: $label1\r\n\t$label2\r\nTo: "
         "t\r\n\r\nb\r\n",
         "Date: Wed, 2 Jul 2003 10:52:37 +0000\r\nSubject: s\r\nTo: t\r\n\r\nb\r\n", true},
        {"byte_order_mark",
         "\xEF\xBB\xBF"
         "From a@b Wed Jul  2 10:52:37 2003\nSubject: s\n\nb\n",
         "Date: Wed, 2 Jul 2003 10:52:37 +0000\nSubject: s\n\nb\n", true},
        // A Date of the message's own stays as it is, the separator's date is not added.
        {"separator_and_own_date",
         "From - Wed Jul  2 10:52:37 2003\ndate: Tue, 1 Jul 2003 10:00:00 +0000\nSubject: s\n\nb\n",
         "date: Tue, 1 Jul 2003 10:00:00 +0000\nSubject: s\n\nb\n", false},
        {"plain_message", "Subject: s\n\nb\n", "Subject: s\n\nb\n", false},
        {"status_field_only_in_body", "Subject: s\n" + body, "Subject: s\n" + body, false},
        {"header_without_body", "From - x\nX-Mozilla-Status: 0001\nSubject: s\n", "Subject: s\n", true},
    };
    for (const auto& c : cases)
    {
        std::string storage;
        const std::string_view eml = EmlFileText(c.message, storage);
        EXPECT_EQ(eml, c.eml) << c.id;
        EXPECT_EQ(eml.data() == storage.data(), c.copied) << c.id;
    }
}
