// The file-wide name-to-id map of a PST ([MS-PST] 2.4.7): named properties of every message get one id
// from 0x8000 per distinct name, and the map node (NID 0x61) is written when the file is closed.
#pragma once

#include "mapi/MapiMessage.h"
#include "pst/CPstNdbWriter.h"

#include <map>
#include <optional>
#include <vector>

namespace velquin
{

class CPstFileReader;

class CPstNameMap
{
public:
    // Takes over the map of an existing file (node 0x61): its names keep their ids, and names added
    // later get ids above the highest one in use. Throws PstReadError when the map does not hold.
    void Load(CPstFileReader& file, uint64_t bidData, uint64_t bidSub);
    // True when names were added since Load (the map node then has to be written again).
    bool HasNewNames() const { return m_names.size() > m_loaded; }

    // The file's property id of a named property (0x8000 + index). Throws PstWriteError when the 32767
    // named ids of a file are used up.
    uint16_t IdFor(const MapiNamedProperty& name);
    size_t Size() const { return m_names.size(); }
    // Every name with its id.
    const std::map<MapiNamedProperty, uint16_t>& Index() const { return m_index; }

    // Writes the map's property context and returns its data BID; large streams go to `subnodes`.
    uint64_t Write(CPstNdbWriter& writer, std::vector<CPstNdbWriter::SubnodeEntry>& subnodes) const;

private:
    std::vector<std::optional<MapiNamedProperty>> m_names; // by id - 0x8000; a loaded map may have gaps
    std::map<MapiNamedProperty, uint16_t> m_index;
    size_t m_loaded = 0;
};

} // namespace velquin
