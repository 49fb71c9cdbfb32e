// Existing-PST checks: header, message store, password, then the B-trees, name map and folder tree.
#include "pst/PstProbe.h"

#include "platform/CRdoError.h"
#include "pst/CPstStoreWriter.h"
#include "pst/PstLtpReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace
{

constexpr uint32_t kTagPstPassword = 0x67FF0003;
constexpr uint32_t kTagIpmSubtreeEntryId = 0x35E00102;
// A PST entry id: rgbFlags (4), the store's uid (16), the NID (4).
constexpr size_t kEntryIdSize = 24;

CRdoError FromReadError(const PstReadError& e)
{
    switch (e.GetKind())
    {
    case PstReadError::Kind::NotPst:
    case PstReadError::Kind::Ansi:
    case PstReadError::Kind::Unsupported:
        return CRdoError(CRdoError::Code::NotSupported, "LogonPstStore", e.what());
    case PstReadError::Kind::Io:
        return CRdoError(CRdoError::Code::NotFound, "LogonPstStore", e.what());
    default:
        return CRdoError(CRdoError::Code::Damaged, "LogonPstStore", e.what());
    }
}

// Adding to a PST writes the whole file anew and renames it over the old one, which only the folder's
// permissions govern: a file the user made read-only would be replaced all the same. It is refused
// instead. A file without any write permission counts as read-only for every user, so that the
// administrator's account, which may write anything, keeps it as the user marked it.
void RefuseReadOnlyPst(const std::filesystem::path& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return; // the reader says what is wrong with a file it cannot open
    const bool noWriteBits = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (noWriteBits || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        throw CRdoError(CRdoError::Code::WriteFailed, "LogonPstStore",
                        path.string() + " is read-only; nothing was added to it and it was left unchanged");
}

} // namespace

ExistingPst OpenExistingPst(const std::filesystem::path& path, const std::string& password)
{
    RefuseReadOnlyPst(path);
    ExistingPst out;
    try
    {
        out.reader = std::make_unique<CPstFileReader>(path);
        auto store = out.reader->FindNode(pst::kNidMessageStore);
        if (!store)
            throw PstReadError(PstReadError::Kind::Damaged,
                               path.string() + ": the file has no message store");
        const std::vector<PstProperty> props =
            ReadPropertyContext(*out.reader, store->bidData, store->bidSub);

        // Only the CRC of the password is in the file; it is compared and then forgotten.
        const PstProperty* crc = FindPstProperty(props, kTagPstPassword);
        const uint32_t stored = crc && crc->value.size() >= 4 ? pst::Get32(crc->value.data()) : 0;
        if (stored != 0 && password.empty())
            throw CRdoError(CRdoError::Code::PasswordNeeded, "LogonPstStore",
                            path.string() + " is protected by a password");
        if (stored != 0 && pst::PasswordCrc(password) != stored)
            throw CRdoError(CRdoError::Code::PasswordWrong, "LogonPstStore",
                            "the password given is not that of " + path.string());

        const PstProperty* ipm = FindPstProperty(props, kTagIpmSubtreeEntryId);
        if (!ipm || ipm->value.size() < kEntryIdSize)
            throw PstReadError(PstReadError::Kind::Damaged,
                               path.string() + ": the message store does not name its top folder");
        out.ipmSubtree = pst::Get32(ipm->value.data() + 20);
    }
    catch (const PstReadError& e)
    {
        throw FromReadError(e);
    }
    return out;
}

std::filesystem::path ResolveChosenPst(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec) || !std::filesystem::is_regular_file(path, ec))
        return path;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    return ec ? path : real;
}

PstProbe ProbePstFile(const std::filesystem::path& chosen, const std::string& password)
{
    PstProbe probe;
    std::error_code ec;
    const std::filesystem::path path = ResolveChosenPst(chosen);
    if (!std::filesystem::is_regular_file(path, ec))
    {
        probe.reason = chosen.string() + ": no such PST file";
        return probe;
    }
    try
    {
        ExistingPst existing = OpenExistingPst(path, password);
        // The same walk that adding runs first, so "opens" means the save will get past it.
        CPstStoreWriter check;
        check.Open(std::move(existing.reader), existing.ipmSubtree, false);
        probe.result = PstProbeResult::Opens;
    }
    catch (const CRdoError& e)
    {
        probe.result = e.GetCode() == CRdoError::Code::PasswordNeeded  ? PstProbeResult::NeedsPassword
                       : e.GetCode() == CRdoError::Code::PasswordWrong ? PstProbeResult::WrongPassword
                                                                       : PstProbeResult::Invalid;
        probe.reason = e.what();
    }
    catch (const PstReadError& e)
    {
        probe.reason = e.what();
    }
    return probe;
}

} // namespace velquin
