// Import of an RFC 822 message into our message model, through GMime.
#pragma once

#include "mapi/MapiMessage.h"
#include "records/ItemRepair.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// Limits of one import; a message beyond them is imported up to the limit and the cut is reported.
struct EmlImportLimits
{
    int maxNestingDepth = 16; // messages attached inside messages
    size_t maxParts = 10000;  // MIME parts of one message (multiparts too), nested ones included
};

class EmlImporter
{
public:
    explicit EmlImporter(EmlImportLimits limits = {}) : m_limits(limits) {}

    // The message of the bytes: class "IPM.Note", envelope, recipients, dates, ids, transport headers,
    // plain, HTML and compressed RTF bodies, attachments and embedded messages; read and not unsent.
    // Throws CRdoError (ImportFailed) when the bytes hold no header at all; anything else imports, with
    // what had to be repaired listed in Notes().
    MapiMessage Import(std::string_view mime);
    // Reads the whole file; throws CRdoError (ImportFailed) when it cannot be read.
    MapiMessage ImportFile(const std::filesystem::path& file);

    // What the import repaired or could not keep exactly (CharsetFallback, NestingCut, PartLimit, BadDate,
    // MultipartUnsplit, NulReplaced), each with the part or header it concerns.
    const std::vector<ItemRepair>& Notes() const { return m_notes; }

private:
    EmlImportLimits m_limits;
    std::vector<ItemRepair> m_notes;
};

// The bytes of a message file; throws CRdoError (ImportFailed) naming the file when it cannot be opened
// or read.
std::string ReadMessageFile(const std::filesystem::path& file);

// Makes sure GMime is initialised (once per process).
void EnsureGMimeReady();

} // namespace velquin
