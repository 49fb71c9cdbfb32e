// The checks an existing PST passes before anything is added to it: a Unicode file whose structures hold,
// and the password of a protected one. The profile dialog asks them as a typed probe; the store opener
// runs the same checks and raises CRdoError.
#pragma once

#include "pst/CPstFileReader.h"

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

// The PST that a user chose to add to, with links at its name resolved to the file they lead to, so that
// the file added to and replaced at the end is that one. Only a regular file is resolved; anything else
// comes back as given, for the opener to refuse. A new PST's name is never resolved.
std::filesystem::path ResolveChosenPst(const std::filesystem::path& path);

// Reads the file only (through ResolveChosenPst); nothing is written or renamed.
PstProbe ProbePstFile(const std::filesystem::path& path, const std::string& password);

// An existing PST that passed the header, store and password checks.
struct ExistingPst
{
    std::unique_ptr<CPstFileReader> reader;
    uint32_t ipmSubtree = 0; // NID of the folder the savers build under
};

// Opens the file at path itself, never through a link. Throws CRdoError: WriteFailed (a read-only file,
// which adding would replace), NotFound, NotSupported (ANSI, other layouts, not a regular file), Damaged,
// PasswordNeeded, PasswordWrong.
ExistingPst OpenExistingPst(const std::filesystem::path& path, const std::string& password);

} // namespace velquin
