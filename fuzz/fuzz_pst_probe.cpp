// Fuzzes the checks an existing PST passes before anything is added to it: header, message store and
// password, then the walk of both B-trees, the name-to-id map and the folder tree that adding runs first.
#include "fuzz/PstFuzzInput.h"
#include "pst/PstProbe.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace velquin;

namespace
{

// Every answer but "opens" says why, and no answer ever repeats the password.
void CheckProbe(const PstProbe& probe, const std::string& password)
{
    if ((probe.result == PstProbeResult::Opens) != probe.reason.empty())
        std::abort();
    if (!password.empty() && probe.reason.find(password) != std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz::FuzzInputFile file("input.pst");
    const int descriptors = fuzz::LowestFreeDescriptor();
    fuzz::WritePstInput(file, data, size);
    const PstProbe probe = ProbePstFile(file.Path(), "");
    CheckProbe(probe, "");
    // A protected file is probed again with a password, which takes the walk past the password check
    // when the fuzzer has matched its checksum.
    if (probe.result == PstProbeResult::NeedsPassword)
    {
        const std::string password = "s3cr3t-Pw";
        CheckProbe(ProbePstFile(file.Path(), password), password);
    }
    if (fuzz::LowestFreeDescriptor() != descriptors)
        std::abort(); // the reader left its file open
    return 0;
}
