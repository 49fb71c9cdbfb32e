// The checks an existing PST passes before anything is added to it: a Unicode file whose structures hold,
// and the password of a protected one. The profile dialog asks them as a typed probe; the store opener
// runs the same checks and raises CRdoError.
#pragma once

#include "store/CPstFileReader.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velquin
{

enum class PstProbeResult
{
    Opens,         // the PST can be added to with the password given (or needs none)
    NeedsPassword, // protected, and no password was given
    WrongPassword, // protected, and the password given is not its own
    Invalid,       // missing, not a PST, ANSI, damaged or of a layout we cannot add to; see reason
};

struct PstProbe
{
    PstProbeResult result = PstProbeResult::Invalid;
    std::string reason; // names the file and what is wrong; empty when it opens. Never holds the password.
};

// Reads the file only; nothing is written or renamed.
PstProbe ProbePstFile(const std::filesystem::path& path, const std::string& password);

// An existing PST that passed the header, store and password checks.
struct ExistingPst
{
    std::unique_ptr<CPstFileReader> reader;
    uint32_t ipmSubtree = 0; // NID of the folder the savers build under
};

// Throws CRdoError: NotFound, NotSupported (ANSI, other layouts), Damaged, PasswordNeeded, PasswordWrong.
ExistingPst OpenExistingPst(const std::filesystem::path& path, const std::string& password);

} // namespace velquin
