// The look-ahead import of the store save: items in order, failures where they belong, buffers handed
// back for reuse, and a worker that ends cleanly with a mail still in flight.
#include "output/ImportAhead.h"
#include "store/CRdoError.h"
#include "store/PropTags.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace velquin
{
namespace
{

// The importer stand-in: the bytes become the subject; "bad" fails as a broken message does, and
// "slow" takes long enough that Take must wait for it.
MapiMessage ImportSubject(const std::string& message)
{
    if (message == "bad")
        throw CRdoError(CRdoError::Code::ImportFailed, "Import", "bad MIME");
    if (message == "slow")
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    MapiMessage item;
    item.Props().SetText(PR_SUBJECT, message);
    return item;
}

// Each mail is started, then taken: its item or its failure, and the caller's string holds the bytes
// of the mail before (the buffer handed back), never a copy of the current one.
TEST(ImportAhead, ItemsInOrderFailuresInPlaceBuffersHandedBack)
{
    const struct
    {
        const char* bytes;
        bool fails;
        const char* handedBack;
    } cases[] = {
        {"one", false, ""}, {"slow", false, "one"}, {"bad", true, "slow"},
        {"", false, "bad"}, {"four", false, ""},
    };
    ImportAhead ahead(ImportSubject);
    int64_t offset = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        std::string message = c.bytes;
        FileScanDetail2 extent{int64_t(message.size()), offset++, {}, "box.mbox"};
        ahead.Start(message, extent);
        EXPECT_EQ(message, c.handedBack);
        ASSERT_TRUE(ahead.Pending());
        EXPECT_EQ(ahead.Extent().nStart, extent.nStart);
        if (c.fails)
            EXPECT_THROW(ahead.Take(), CRdoError);
        else
            EXPECT_EQ(ahead.Take().Subject(), c.bytes);
        EXPECT_FALSE(ahead.Pending());
    }
    std::string message = "again";
    ahead.Start(message, {});
    EXPECT_THROW(ahead.Start(message, {}), std::logic_error) << "a mail not taken is never overwritten";
    EXPECT_EQ(ahead.Take().Subject(), "again");
    EXPECT_THROW(ahead.Take(), std::logic_error);
}

// Ending with a mail in flight waits for its import and ends the worker (no hang, nothing leaked).
TEST(ImportAhead, EndsWithAMailInFlight)
{
    std::string message = "slow";
    ImportAhead ahead(ImportSubject);
    ahead.Start(message, {});
}

} // namespace
} // namespace velquin
