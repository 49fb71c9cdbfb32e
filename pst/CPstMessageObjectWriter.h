// Writes one message object of a PST into a node database writer: the file's own writer, or a recorder
// that encodes a message on a worker thread for the file's writer to place later.
#pragma once

#include "mapi/MapiMessage.h"
#include "pst/CPstNdbWriter.h"
#include "pst/CPstTableBuilder.h"
#include "pst/PstProperty.h"

#include <cstdint>
#include <vector>

namespace velquin
{

// What a message object takes from its file: the file-wide ids of its named properties (the name-to-id
// map) and the node ids of its embedded messages. Both throw when they cannot give one.
class IPstFileIds
{
public:
    virtual ~IPstFileIds() = default;
    virtual uint16_t NamedPropertyId(const MapiNamedProperty& name) = 0;
    virtual uint32_t EmbeddedMessageNid() = 0;
};

class CPstMessageObjectWriter
{
public:
    struct Written
    {
        uint64_t bidData = 0;
        uint64_t bidSub = 0;
        uint64_t bytes = 0;
    };

    CPstMessageObjectWriter(CPstNdbWriter& ndb, IPstFileIds& ids) : m_ndb(ndb), m_ids(ids) {}

    // Writes the message object with its subnodes; rowCells, when given, receives its cells for the
    // rowColumns (default: ContentsColumns) of a contents table. Throws PstWriteError, or what the ids
    // throw; blocks written before the throw stay written.
    Written WriteMessageObject(const MapiMessage& message, std::vector<PstProperty>* rowCells,
                               const std::vector<uint32_t>* rowColumns = nullptr);
    // A table context with its subnodes.
    Written WriteTable(CPstTableBuilder& table);

    static const std::vector<uint32_t>& ContentsColumns();
    static const std::vector<uint32_t>& RecipientColumns();
    static const std::vector<uint32_t>& AttachmentColumns();

private:
    // The properties of a bag as stored, named ones under their file ids.
    std::vector<PstProperty> Convert(const PropertyBag& bag, const MapiMessage& owner);

    CPstNdbWriter& m_ndb;
    IPstFileIds& m_ids;
};

} // namespace velquin
