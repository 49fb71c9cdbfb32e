// Escaping text for HTML pages: entities, and every kind of line end as one break.
#include "platform/HtmlEscape.h"

#include <gtest/gtest.h>

namespace velquin
{
namespace
{

TEST(HtmlEscape, EntitiesAndLineEnds)
{
    struct Case
    {
        const char* text;
        bool lineBreaks;
        const char* expected;
    };
    const Case cases[] = {
        {"a & <b> \"c\" 'd'", false, "a &amp; &lt;b&gt; &quot;c&quot; &#39;d&#39;"},
        {"one\r\ntwo\nthree", false, "one\r\ntwo\nthree"},
        {"one\r\ntwo", true, "one<br>\r\ntwo"},
        {"one\ntwo", true, "one<br>\r\ntwo"},
        // Old Mac mail ends lines with CR alone; those lines must not run together.
        {"one\rtwo\r", true, "one<br>\r\ntwo<br>\r\n"},
        {"\r\n\r\n", true, "<br>\r\n<br>\r\n"},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeHtml(c.text, c.lineBreaks), c.expected) << c.text;
}

} // namespace
} // namespace velquin
