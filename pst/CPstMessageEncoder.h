// Encodes messages into the blocks of a PST on worker threads, for the one writer of the file to place in
// order: the import, the body conversions and the block encoding (UTF-16, permutation, CRC) of a save
// run on every core, and the file's writer only hands out ids and offsets and copies.
#pragma once

#include "mapi/IMessageStore.h"
#include "pst/CPstMessageObjectWriter.h"
#include "pst/CPstNdbWriter.h"

#include <map>

namespace velquin
{

// A message as CPstMessageEncoder prepared it: its blocks under the recorder's ids, the object's data and
// subnode ids among them, and the cells of its contents row.
struct PstPreparedMessage : PreparedMessage
{
    uint64_t nStoreId = 0; // the store (CPstStoreWriter) it was encoded for
    CPstNdbWriter::Recording recording;
    CPstMessageObjectWriter::Written written;
    std::vector<PstProperty> cells; // for the default contents columns
};

class CPstMessageEncoder : public IMessageEncoder
{
public:
    // names: the store's name-to-id map when the encoder was made; a message with a name outside it is
    // not prepared (the store's writer gives the new name its id, in order).
    CPstMessageEncoder(uint64_t storeId, bool encrypt, std::map<MapiNamedProperty, uint16_t> names)
        : m_nStoreId(storeId), m_bEncrypt(encrypt), m_names(std::move(names))
    {
    }

    // Null for a message with an embedded message (its node id comes from the file's counter, in order)
    // or a name the snapshot lacks, and when the encoding fails.
    std::unique_ptr<PreparedMessage> Prepare(const MapiMessage& message) const override;

private:
    uint64_t m_nStoreId;
    bool m_bEncrypt;
    std::map<MapiNamedProperty, uint16_t> m_names;
};

} // namespace velquin
