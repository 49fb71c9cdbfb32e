// The message model: values keep their types, named properties map to stable ids, copies are deep.
#include "mapi/MapiMessage.h"
#include "platform/CRdoError.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace velquin;

TEST(MapiMessage, GuidTextRoundTripsInDiskOrder)
{
    auto g = MapiGuid::Parse(PSETID_Common);
    ASSERT_TRUE(g);
    // Data1 0x00062008 is stored little-endian.
    EXPECT_EQ(g->bytes[0], 0x08);
    EXPECT_EQ(g->bytes[1], 0x20);
    EXPECT_EQ(g->bytes[2], 0x06);
    EXPECT_EQ(g->bytes[8], 0xC0);
    EXPECT_EQ(g->ToString(), PSETID_Common);
    const char* bad[] = {"", "{00062008-0000-0000-C000-00000000004}", "00062008-0000-0000-C000-0000000000G6",
                         "{00062008+0000-0000-C000-000000000046}", "{00062008-0000-0000-C000-000000000046"};
    for (const char* text : bad)
        EXPECT_FALSE(MapiGuid::Parse(text)) << text;
}

TEST(MapiMessage, ValuesKeepTheirTypeAndRefuseAMismatch)
{
    PropertyBag bag;
    bag.SetText(PR_SUBJECT, "Grüße");
    bag.SetLong(PR_MESSAGE_FLAGS, MSGFLAG_READ);
    bag.Set(PROP_TAG(PT_MV_UNICODE, 0x8001), MapiValue::MvUnicode({"a", "b"}));
    // Setting an id again replaces value and type: one value per id.
    bag.Set(PR_SUBJECT, MapiValue::String8("plain"));
    EXPECT_EQ(bag.Size(), 3u);
    EXPECT_EQ(bag.Find(PR_SUBJECT)->Type(), PT_STRING8);
    EXPECT_EQ(bag.GetText(PR_SUBJECT), "plain");
    EXPECT_EQ(bag.GetInt(PR_MESSAGE_FLAGS), MSGFLAG_READ);
    EXPECT_EQ(bag.GetInt(PR_SUBJECT, -1), -1); // a text is not read as a number
    EXPECT_EQ(bag.Find(PROP_TAG(PT_NULL, 0x8001))->AsTexts().size(), 2u);
    EXPECT_THROW(MapiValue(PT_LONG, std::string("x")), CRdoError);
    EXPECT_THROW(MapiValue(PT_CLSID, Bytes(3)), CRdoError);
    EXPECT_THROW(MapiValue(0x0999, int64_t(1)), CRdoError);
}

TEST(MapiMessage, NamedPropertiesGetStableIdsFrom0x8000)
{
    MapiMessage m;
    const auto common = *MapiGuid::Parse(PSETID_Common);
    const auto headers = *MapiGuid::Parse(PS_INTERNET_HEADERS);
    const auto a = MapiNamedProperty::ById(common, 0x8580);
    const auto b = MapiNamedProperty::ByName(headers, "x-mailer");
    EXPECT_EQ(m.NamedPropertyId(a), 0x8000);
    EXPECT_EQ(m.NamedPropertyId(b), 0x8001);
    EXPECT_EQ(m.NamedPropertyId(a), 0x8000);
    EXPECT_FALSE(m.FindNamedPropertyId(MapiNamedProperty::ByName(common, "x-mailer")));
    m.SetNamed(b, MapiValue::Unicode("Velquin"));
    ASSERT_NE(m.FindNamed(b), nullptr);
    EXPECT_EQ(m.FindNamed(b)->AsText(), "Velquin");
    EXPECT_EQ(m.NamedPropertyOf(0x8001)->name, "x-mailer");
    EXPECT_EQ(m.NamedPropertyOf(0x8002), nullptr);
    EXPECT_EQ(m.NamedPropertyOf(0x3001), nullptr);
}

TEST(MapiMessage, CopiesAreDeepIncludingEmbeddedMessages)
{
    MapiMessage inner;
    inner.Props().SetText(PR_SUBJECT, "inner");
    MapiMessage outer;
    outer.AddRecipient(MAPI_TO, "", "a@example.com");
    outer.AddFileAttachment("report.final.pdf", Bytes{1, 2, 3});
    outer.AddEmbeddedMessage("inner", inner);

    MapiMessage copy = outer;
    EXPECT_TRUE(copy == outer);
    copy.Attachments()[1].embedded->Props().SetText(PR_SUBJECT, "changed");
    EXPECT_EQ(outer.Attachments()[1].embedded->Subject(), "inner");
    EXPECT_FALSE(copy == outer);

    const auto& file = outer.Attachments()[0].props;
    EXPECT_EQ(file.GetText(PR_ATTACH_EXTENSION), ".pdf");
    EXPECT_EQ(file.GetInt(PR_ATTACH_SIZE), 3);
    EXPECT_EQ(outer.Attachments()[1].Method(), ATTACH_EMBEDDED_MSG);
    // A recipient without a name shows its address.
    EXPECT_EQ(outer.Recipients()[0].props.GetText(PR_DISPLAY_NAME), "a@example.com");
}

// A deferred value is built once, on its first read, for the value and all its copies; it compares by
// the bytes it builds; a build that throws is tried again by the next reader.
TEST(MapiMessage, DeferredValuesAreBuiltOnceOnFirstRead)
{
    int builds = 0;
    PropertyBag bag;
    bag.Set(PR_RTF_COMPRESSED, MapiValue::DeferredBinary(
                                   [&builds]
                                   {
                                       ++builds;
                                       return Bytes{1, 2, 3};
                                   }));
    const PropertyBag copy = bag;
    EXPECT_EQ(builds, 0);
    ASSERT_NE(copy.GetBinary(PR_RTF_COMPRESSED), nullptr);
    EXPECT_EQ(*copy.GetBinary(PR_RTF_COMPRESSED), (Bytes{1, 2, 3}));
    EXPECT_EQ(*bag.GetBinary(PR_RTF_COMPRESSED), (Bytes{1, 2, 3}));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(*bag.Find(PR_RTF_COMPRESSED), MapiValue::Binary({1, 2, 3}));
    EXPECT_FALSE(*bag.Find(PR_RTF_COMPRESSED) == MapiValue::Binary({1, 2}));

    int attempts = 0;
    const MapiValue flaky = MapiValue::DeferredBinary(
        [&attempts]
        {
            if (++attempts == 1)
                throw std::runtime_error("first build fails");
            return Bytes{9};
        });
    EXPECT_THROW(flaky.AsBytes(), std::runtime_error);
    EXPECT_EQ(flaky.AsBytes(), Bytes{9});
    EXPECT_EQ(attempts, 2);
}

// A shared value's copies read one block of bytes, so a text derived from a body on demand does not hold
// the body a second time; a deferred text has its NULs replaced as any text value.
TEST(MapiMessage, SharedValuesHoldTheirBytesOnce)
{
    const MapiValue html = MapiValue::Shared(MapiValue::Binary(Bytes{'<', 'b', '>', 'x'}));
    PropertyBag bag;
    bag.Set(PR_HTML, html);
    bag.Set(PR_BODY, MapiValue::DeferredText([html] { return std::string(html.AsBytes().size(), '\0'); }));
    const PropertyBag copy = bag;
    EXPECT_EQ(copy.GetBinary(PR_HTML)->data(), html.AsBytes().data());
    EXPECT_EQ(*bag.Find(PR_HTML), MapiValue::Binary({'<', 'b', '>', 'x'}));
    EXPECT_EQ(copy.GetText(PR_BODY), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(copy.Find(PR_BODY)->Type(), PT_UNICODE);
}
