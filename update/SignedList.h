// The signed list of downloads that the update server publishes beside the version file: one line per
// installer with its SHA-256 and size, signed with Ed25519 in minisign's format. A download is kept only
// when its bytes match a line of a list whose signature verifies with the program's public key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquin
{

// A minisign public key: the key id that signatures name and the Ed25519 key.
struct MinisignKey
{
    std::array<uint8_t, 8> keyId{};
    std::array<uint8_t, 32> publicKey{};
};

// The key from its base64 line ("RW..."), or from a whole .pub file whose second line it is. Nullopt
// when it is not one.
std::optional<MinisignKey> ParseMinisignKey(std::string_view text);

// True when the .minisig text is a signature of data by the key: the key ids agree, the signature of
// the data ("Ed": the data itself, "ED": its BLAKE2b-512 hash) verifies, and so does the global
// signature over the signature and the trusted comment. Anything malformed is false.
bool VerifyMinisign(std::string_view data, std::string_view signature, const MinisignKey& key);

// One line of the list.
struct ListedFile
{
    std::array<uint8_t, 32> sha256{};
    uint64_t nSize = 0;
};

// The line for the file: "<sha256 in hex> <size in bytes> <file name>", fields parted by white space.
// Lines that do not parse are skipped; nullopt when no line names the file.
std::optional<ListedFile> FindListedFile(std::string_view list, std::string_view fileName);

} // namespace velquin
