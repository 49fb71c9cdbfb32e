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
constexpr size_t kFirstReadBytes = 4 * 1024;

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

// The first line that is not blank, a comment or a comment's continuation (those may come before an LDIF
// file's first entry); empty when there is none. complete tells whether its line end was seen.
std::string_view FirstContentLine(std::string_view head, bool& complete)
{
    for (size_t pos = 0; pos < head.size();)
    {
        const size_t end = std::min(head.find('\n', pos), head.size());
        std::string_view line = head.substr(pos, end - pos);
        complete = end < head.size();
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line[0] != '#' && line[0] != ' ')
            return line;
    }
    complete = false;
    return {};
}

bool LooksLikeLdif(std::string_view head)
{
    bool complete = false;
    const std::string_view line = FirstContentLine(head, complete);
    return StartsWithNoCase(line, "version:") || StartsWithNoCase(line, "dn:");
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
    const size_t fields = csv.arrRecords.empty() ? 0 : csv.arrRecords.front().arrFields.size();
    if (fields >= kMozillaTextMinColumns)
        return MozillaBookFormat::TabText;
    // A row cut after its last value still reaches the e-mail column. A mail's first line with tabs is a
    // header field ("Received: from x\t(...)"), whose colon comes before them.
    if (fields >= kMozillaTextTrimmedMinColumns &&
        first.substr(0, first.find('\t')).find(':') == std::string_view::npos)
        return MozillaBookFormat::TabText;
    return MozillaBookFormat::None;
}

MozillaBookFormat DetectMozillaBookFile(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return MozillaBookFormat::None;
    // A mail folder holds thousands of ".txt" messages: their first line is short, so a small read
    // decides; only a first line longer than that is read on, up to kHeadBytes.
    std::ifstream in(path, std::ios::binary);
    std::string head;
    for (size_t want = kFirstReadBytes; head.size() < kHeadBytes; want = kHeadBytes)
    {
        const size_t had = head.size();
        head.resize(want);
        in.read(head.data() + had, std::streamsize(want - had));
        head.resize(had + size_t(in.gcount()));
        bool complete = false;
        FirstContentLine(head, complete);
        if (!in || complete)
            break;
    }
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
    if (const WholeFileRead read = ReadWholeFile(path, bytes); !read)
    {
        out.strError = "the file is missing or cannot be read (" + read.Reason() + ")";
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
