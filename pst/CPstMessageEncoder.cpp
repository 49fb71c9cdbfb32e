// The worker side of the PST writer: a message object written into a recorder.
#include "pst/CPstMessageEncoder.h"

namespace velquin
{
namespace
{

// Thrown where only the file's writer can give an id; the message is then encoded by that writer.
struct NotAhead
{
};

class SnapshotIds : public IPstFileIds
{
public:
    explicit SnapshotIds(const std::map<MapiNamedProperty, uint16_t>& names) : m_names(names) {}
    uint16_t NamedPropertyId(const MapiNamedProperty& name) override
    {
        const auto it = m_names.find(name);
        if (it == m_names.end())
            throw NotAhead{};
        return it->second;
    }
    uint32_t EmbeddedMessageNid() override { throw NotAhead{}; }

private:
    const std::map<MapiNamedProperty, uint16_t>& m_names;
};

} // namespace

std::unique_ptr<PreparedMessage> CPstMessageEncoder::Prepare(const MapiMessage& message) const
{
    try
    {
        CPstNdbWriter recorder(m_bEncrypt, CPstNdbWriter::RecordTag{});
        SnapshotIds ids(m_names);
        auto prepared = std::make_unique<PstPreparedMessage>();
        prepared->written =
            CPstMessageObjectWriter(recorder, ids).WriteMessageObject(message, &prepared->cells);
        prepared->recording = recorder.TakeRecording();
        prepared->nStoreId = m_nStoreId;
        return prepared;
    }
    catch (...)
    {
        // Whatever went wrong is met again by the store's writer, which says so in order.
        return nullptr;
    }
}

} // namespace velquin
