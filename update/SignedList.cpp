// Minisign signatures and the list of downloads, on libsodium.
#include "update/SignedList.h"

#include "platform/TextConv.h"

#include <cstring>
#include <sodium.h>
#include <vector>

namespace velquin
{
namespace
{

bool SodiumReady()
{
    // The static local runs sodium_init once per process; if it fails, every parse and verify
    // below returns nullopt or false instead of using the library.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::vector<uint8_t>> FromBase64(std::string_view text)
{
    // Base64 always decodes to fewer bytes than its text, so text.size() is enough room; the
    // vector is cut to the decoded length afterwards. With no ignore set, any blank or stray
    // character inside the text fails the decode.
    std::vector<uint8_t> bytes(text.size());
    size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::string_view StripLineEnd(std::string_view line)
{
    // Dropping trailing CR, spaces and tabs lets CRLF text parse exactly like LF text.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    // A final newline adds no empty last line, but blank lines inside stay as empty entries:
    // "a\n\nb\n" gives "a", "", "b".
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(StripLineEnd(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

} // namespace

std::optional<MinisignKey> ParseMinisignKey(std::string_view text)
{
    if (!SodiumReady())
        return std::nullopt;
    std::vector<std::string_view> lines = Lines(text);
    // A whole .pub file: its untrusted comment first, then the key.
    if (lines.size() == 2 && lines[0].starts_with("untrusted comment:"))
        lines.erase(lines.begin());
    // After the optional comment is removed, exactly one line must remain, so stray extra lines
    // make the whole text invalid.
    if (lines.size() != 1)
        return std::nullopt;
    const std::optional<std::vector<uint8_t>> bytes = FromBase64(lines[0]);
    // A key decodes to 42 bytes: the algorithm tag "Ed" (2), the key id (8), then the Ed25519
    // public key (32).
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return std::nullopt;
    MinisignKey key;
    std::memcpy(key.keyId.data(), bytes->data() + 2, 8);
    std::memcpy(key.publicKey.data(), bytes->data() + 10, 32);
    return key;
}

bool VerifyMinisign(std::string_view data, std::string_view signature, const MinisignKey& key)
{
    if (!SodiumReady())
        return false;
    const std::vector<std::string_view> lines = Lines(signature);
    // A .minisig has exactly four lines in this order: untrusted comment, data signature, trusted
    // comment, global signature.
    if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with(kTrustedPrefix))
        return false;
    const std::optional<std::vector<uint8_t>> sig = FromBase64(lines[1]);
    const std::optional<std::vector<uint8_t>> global = FromBase64(lines[3]);
    // The signature line decodes to 74 bytes: the algorithm tag (2), the key id (8), then the
    // 64-byte Ed25519 signature.
    if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES)
        return false;
    // A signature that names another key id is rejected before any signature check is made.
    if (std::memcmp(sig->data() + 2, key.keyId.data(), 8) != 0)
        return false;
    const uint8_t* dataSignature = sig->data() + 10;

    // "ED" signs the data's BLAKE2b-512 hash (minisign's default since 0.11), "Ed" the data itself.
    std::vector<uint8_t> message;
    if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
    {
        message.resize(crypto_generichash_BYTES_MAX);
        // Unkeyed BLAKE2b with the largest output size, 64 bytes, which is what an "ED" signature
        // covers.
        crypto_generichash(message.data(), message.size(),
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    }
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
        message.assign(data.begin(), data.end());
    else
        return false;
    if (crypto_sign_verify_detached(dataSignature, message.data(), message.size(), key.publicKey.data()) != 0)
        return false;

    // The global signature binds the trusted comment to the signature.
    const std::string_view comment = lines[2].substr(kTrustedPrefix.size());
    // The global signature covers the 64 signature bytes followed by the trusted comment without
    // its prefix, so changing either one makes this check fail.
    std::vector<uint8_t> bound(dataSignature, dataSignature + crypto_sign_BYTES);
    bound.insert(bound.end(), comment.begin(), comment.end());
    return crypto_sign_verify_detached(global->data(), bound.data(), bound.size(), key.publicKey.data()) == 0;
}

std::optional<ListedFile> FindListedFile(std::string_view list, std::string_view fileName)
{
    for (const std::string_view line : Lines(list))
    {
        const std::vector<std::string_view> fields = Fields(line);
        // A usable line has exactly three fields, a 64-character hash (32 bytes in hex) and a size
        // of 1 to 15 digits; 15 nines is far below 2^64, so adding up the size cannot overflow.
        if (fields.size() != 3 || fields[2] != fileName || fields[0].size() != 64 || fields[1].empty() ||
            fields[1].size() > 15)
            continue;
        ListedFile listed;
        bool ok = true;
        for (size_t i = 0; i < 32 && ok; ++i)
        {
            // Each byte comes from two hex digits, the high one first: "a3" gives 0xA3, which is
            // 163; a negative digit value fails the line.
            const int high = HexDigitValue(fields[0][2 * i]);
            const int low = HexDigitValue(fields[0][2 * i + 1]);
            ok = high >= 0 && low >= 0;
            if (ok)
                listed.sha256[i] = static_cast<uint8_t>(high << 4 | low);
        }
        for (const char c : fields[1])
        {
            // Once ok is false it stays false; the size still accumulates, but it is thrown away
            // with the line.
            ok = ok && c >= '0' && c <= '9';
            listed.nSize = listed.nSize * 10 + static_cast<uint64_t>(c - '0');
        }
        // A malformed line for the file does not end the search: the first well-formed line with
        // that name wins.
        if (ok)
            return listed;
    }
    return std::nullopt;
}

} // namespace velquin
