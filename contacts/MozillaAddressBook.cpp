// Telling Mozilla Mail's address-book exports by their content.
#include "contacts/MozillaAddressBook.h"

#include "contacts/CsvRecords.h"
#include "contacts/LdifAddressBook.h"
#include "contacts/MozillaTextExport.h"
#include "engine/WholeFile.h"
#include "platform/AsciiText.h"

#include <fstream>

namespace velquin
{
namespace
{

// Enough for the first record of any text export and the first lines of an LDIF file.
constexpr size_t kHeadBytes = 64 * 1024;

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

bool LooksLikeLdif(std::string_view head)
{
    for (size_t pos = 0; pos < head.size();)
    {
        const size_t end = std::min(head.find('\n', pos), head.size());
        std::string_view line = head.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines, comments and the comments' continuation lines come before the first entry.
        if (line.empty() || line[0] == '#' || line[0] == ' ')
            continue;
        return StartsWithNoCase(line, "version:") || StartsWithNoCase(line, "dn:");
    }
    return false;
}

} // namespace

MozillaBookFormat DetectMozillaBook(std::string_view head)
{
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        head.remove_prefix(3);
    if (LooksLikeLdif(head))
        return MozillaBookFormat::Ldif;
    // The first line alone: a quoted value with a line break may hold the record's other fields, but no
    // export begins with one (the first column is a name), and a mail's header has no such line.
    const std::string_view first = head.substr(0, std::min(head.find('\n'), head.size()));
    const CsvContents csv = ReadCsvRecords(first, '\t');
    if (!csv.arrRecords.empty() && csv.arrRecords.front().arrFields.size() >= kMozillaTextMinColumns)
        return MozillaBookFormat::TabText;
    return MozillaBookFormat::None;
}

MozillaBookFormat DetectMozillaBookFile(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return MozillaBookFormat::None;
    std::ifstream in(path, std::ios::binary);
    std::string head(kHeadBytes, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    return DetectMozillaBook(head);
}

bool HasMozillaBookExtension(const std::filesystem::path& path)
{
    const std::string extension = LowerAscii(path.extension().string());
    return extension == ".txt" || extension == ".tab" || extension == ".ldif" || extension == ".ldi";
}

AddressBookContents ReadMozillaAddressBookFile(const std::filesystem::path& path)
{
    AddressBookContents out;
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
    {
        out.strError = "the file is missing or cannot be read";
        return out;
    }
    switch (DetectMozillaBook(std::string_view(bytes).substr(0, kHeadBytes)))
    {
    case MozillaBookFormat::Ldif:
        return ReadLdifAddressBook(bytes);
    case MozillaBookFormat::TabText:
        return ReadMozillaTextExport(bytes);
    case MozillaBookFormat::None:
        break;
    }
    out.strError = "the file is no LDIF or tab-separated address book";
    return out;
}

} // namespace velquin
