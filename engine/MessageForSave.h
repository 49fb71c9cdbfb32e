// How the savers read a message of a mailbox and ask the save filter about it: without an engine object,
// since they do both on several threads at once.
#pragma once

#include "state/ConversionSections.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velquin
{

// The bytes of the message at [start, start + length) of a mailbox, repaired for import, as the savers
// read them (a chosen file is opened as it was chosen, a link below a chosen folder never followed).
// Returns why they could not be read (message then emptied), empty when they were read whole. Reads the
// selection only, so the savers call it on several threads at once without an engine.
std::string ReadMessageForSave(const SourceSelection& selection, const std::filesystem::path& mailbox,
                               int64_t start, uint64_t length, std::string& message);

// True when the save filter leaves the message out; a message that cannot be parsed is kept.
bool SaveFilterDrops(const SaveFilter& filter, std::string_view message);

} // namespace velquin
