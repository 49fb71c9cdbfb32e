// Compressed RTF ([MS-OXRTFCP]), the form in which a message keeps its rich-text body.
#pragma once

#include "mapi/MapiMessage.h"

#include <optional>
#include <string>
#include <string_view>

namespace velquin
{

// RTF compressed with LZFu: 16-byte header (compressed size, raw size, "LZFu", CRC-32 of the
// compressed bytes) and the token stream over a 4096-byte dictionary that starts with the fixed RTF
// prefix. Any input compresses; nothing is lost.
Bytes CompressRtf(std::string_view rtf);

// The RTF of a compressed or uncompressed ("MELA") stream; nullopt when the header, sizes or CRC do not
// hold or a token points outside the dictionary.
std::optional<std::string> DecompressRtf(const Bytes& data);

} // namespace velquin
