// The .emlx unwrapper and the restoring of a partial file's attachments.
#include "engine/EmlxMessage.h"

#include "engine/WholeFile.h"
#include "format/MimeCharset.h"
#include "platform/AsciiText.h"
#include "platform/InputFolder.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

constexpr const char* kAppleLengthHeader = "X-Apple-Content-Length";

// The one file of an attachment's part folder: the one named as the part names it, else the first by
// name (Apple Mail names an unnamed part itself, "Mail-Anhang.png"). Names come from the listing, never
// from the mail, and links are passed over, so nothing outside the folder is ever read; link is set to
// the folder's first link by name, for the repair when no file is left.
fs::path PartFile(const fs::path& folder, const std::string& wanted, fs::path& link)
{
    std::vector<fs::path> files;
    for (const InputEntry& entry : ListInputFolder(folder))
    {
        if (entry.nKind == InputEntryKind::File)
            files.push_back(folder / entry.strName);
        else if (entry.nKind == InputEntryKind::Link && (link.empty() || folder / entry.strName < link))
            link = folder / entry.strName;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        if (!wanted.empty() && file.filename().string() == wanted)
            return file;
    return files.empty() ? fs::path() : files.front();
}

struct RestoreWalk
{
    fs::path attachments;
    std::vector<ItemRepair>& repairs;
    bool changed = false;

    void Part(GMimeObject* object, const std::string& number)
    {
        if (GMIME_IS_MULTIPART(object))
        {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count; ++i)
                Part(g_mime_multipart_get_part(multipart, i),
                     (number.empty() ? "" : number + ".") + std::to_string(i + 1));
            return;
        }
        if (!GMIME_IS_PART(object) || !g_mime_object_get_header(object, kAppleLengthHeader))
            return;
        GMimePart* part = GMIME_PART(object);
        const char* named = g_mime_part_get_filename(part);
        const std::string name = named ? named : "";
        // The part's folder is reached from the mailbox's folder (two above Attachments/<id>) without
        // passing a link: a link there could hand any folder of the machine to the message.
        const std::string what =
            "the attachment " + (name.empty() ? "" : "\"" + name + "\" ") + "of part " + number;
        const fs::path folder = attachments / number;
        fs::path link;
        fs::path file;
        if (IsBelowWithoutLinks(attachments.parent_path().parent_path(), folder, &link) || link.empty())
            file = PartFile(folder, fs::path(name).filename().string(), link);
        if (file.empty() && !link.empty())
        {
            repairs.push_back({RepairCode::AttachmentNotRead,
                               what + " was not read, since " + link.string() +
                                   " is a link and links are not followed out of the chosen folder"});
            return;
        }
        std::string bytes;
        const WholeFileRead read = file.empty() ? WholeFileRead{ENOENT} : ReadWholeFile(file, bytes, false);
        if (read.nErrno == ENOENT)
        {
            repairs.push_back({RepairCode::AttachmentMissing, what + " is not in " + folder.string()});
            return;
        }
        if (!read)
        {
            repairs.push_back(
                {RepairCode::AttachmentUnreadable,
                 what + " could not be read from " + file.string() + " (" + read.Reason() + ")"});
            return;
        }
        // The part keeps its transfer encoding: the file's bytes are encoded as the part said they were.
        GMimeContentEncoding encoding = g_mime_part_get_content_encoding(part);
        GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
        GMimeDataWrapper* wrapper =
            g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
        g_mime_part_set_content(part, wrapper);
        g_mime_part_set_content_encoding(
            part, encoding == GMIME_CONTENT_ENCODING_DEFAULT ? GMIME_CONTENT_ENCODING_BASE64 : encoding);
        g_object_unref(wrapper);
        g_object_unref(stream);
        g_mime_object_remove_header(object, kAppleLengthHeader);
        changed = true;
    }
};

std::string_view WithoutLeadingBlanks(std::string_view text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// True when the text after the message is what Apple Mail writes there: its property list (an XML
// declaration, or the plist element, after blanks), or nothing.
bool IsPlistStart(std::string_view tail)
{
    tail = WithoutLeadingBlanks(tail);
    return tail.empty() || tail.starts_with("<?xml") || tail.starts_with("<!DOCTYPE plist") ||
           tail.starts_with("<plist");
}

// True when the XML declaration at the start of text opens a property list: only blanks and a DOCTYPE
// lie between it and the plist element.
bool DeclarationOpensPlist(std::string_view text)
{
    const size_t end = text.find("?>");
    if (end == std::string_view::npos)
        return false;
    std::string_view after = WithoutLeadingBlanks(text.substr(end + 2));
    if (after.starts_with("<!DOCTYPE"))
    {
        const size_t close = after.find('>');
        if (close == std::string_view::npos)
            return false;
        after = WithoutLeadingBlanks(after.substr(close + 1));
    }
    return after.starts_with("<plist");
}

// Where the property list after the message begins, searched from from on: the last XML declaration
// that opens one, else the last plist element; npos when there is neither.
size_t FindPlistTrailer(std::string_view rest, size_t from)
{
    const size_t declaration = rest.rfind("<?xml");
    if (declaration != std::string_view::npos && declaration >= from &&
        DeclarationOpensPlist(rest.substr(declaration)))
        return declaration;
    const size_t plist = rest.rfind("<plist");
    return plist != std::string_view::npos && plist >= from ? plist : std::string_view::npos;
}

} // namespace

bool IsEmlxFileName(const std::string& name)
{
    return LowerAscii(name).ends_with(".emlx");
}

bool UnwrapEmlx(std::string_view bytes, EmlxMessage& out, std::string& error)
{
    out = EmlxMessage();
    const size_t lineEnd = bytes.find('\n');
    std::string_view first = bytes.substr(0, lineEnd == std::string_view::npos ? bytes.size() : lineEnd);
    while (!first.empty() && (first.back() == '\r' || first.back() == ' ' || first.back() == '\t'))
        first.remove_suffix(1);
    while (!first.empty() && (first.front() == ' ' || first.front() == '\t'))
        first.remove_prefix(1);
    if (lineEnd == std::string_view::npos || first.empty() || first.size() > 18 ||
        !std::all_of(first.begin(), first.end(), [](unsigned char c) { return std::isdigit(c); }))
    {
        error = "no message byte count on the first line";
        return false;
    }
    const uint64_t declared = std::stoull(std::string(first));
    const std::string_view rest = bytes.substr(lineEnd + 1);
    if (declared > rest.size())
        out.arrRepairs.push_back({RepairCode::EmlxShort,
                                  "the file declares " + std::to_string(declared) +
                                      " message bytes but holds " + std::to_string(rest.size()),
                                  0});
    size_t length = size_t(std::min<uint64_t>(declared, rest.size()));
    if (!IsPlistStart(rest.substr(length)))
    {
        // The count is too small: the message runs on to the property list (or, without one, to the end
        // of the file), and is read whole.
        const size_t plist = FindPlistTrailer(rest, length);
        const size_t end = plist == std::string_view::npos ? rest.size() : plist;
        out.arrRepairs.push_back(
            {RepairCode::EmlxCountShort,
             "the file declares " + std::to_string(declared) +
                 " message bytes, but the message runs on to byte " + std::to_string(end) +
                 (plist == std::string_view::npos ? ", the end of the file (no property list follows)"
                                                  : ", where its property list begins") +
                 "; read whole",
             lineEnd + 1 + end});
        length = end;
    }
    out.strMessage.assign(rest.substr(0, length));
    out.strPlist.assign(rest.substr(length));
    return true;
}

bool ReadEmlxFile(const fs::path& file, EmlxMessage& out, std::string& error)
{
    std::string bytes;
    // A message file lies in the chosen folder: a link put at its name is not followed out of it.
    if (const WholeFileRead read = ReadWholeFile(file, bytes, false); !read)
    {
        error = "the file could not be read (" + read.Reason() + ")";
        return false;
    }
    if (!UnwrapEmlx(bytes, out, error))
        return false;
    const std::string name = file.filename().string();
    if (LowerAscii(name).ends_with(".partial.emlx"))
    {
        // Messages/<id>.partial.emlx keeps its attachments in Attachments/<id>/ beside Messages.
        const std::string id = name.substr(0, name.size() - std::string_view(".partial.emlx").size());
        const fs::path attachments = file.parent_path().parent_path() / "Attachments" / id;
        out.strMessage = RestorePartialAttachments(out.strMessage, attachments, out.arrRepairs);
    }
    return true;
}

std::string RestorePartialAttachments(std::string_view message, const fs::path& attachments,
                                      std::vector<ItemRepair>& repairs)
{
    if (message.find(kAppleLengthHeader) == std::string_view::npos)
        return std::string(message);
    GMimeParserOptions* options = GMimeReaderOptions();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(message.data(), message.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, options);
    g_object_unref(parser);
    g_object_unref(stream);
    if (!parsed)
        return std::string(message);
    RestoreWalk walk{attachments, repairs};
    if (GMimeObject* root = g_mime_message_get_mime_part(parsed))
        walk.Part(root, GMIME_IS_MULTIPART(root) ? "" : "1");
    std::string restored(message);
    if (walk.changed)
    {
        GMimeStream* out = g_mime_stream_mem_new();
        g_mime_object_write_to_stream(GMIME_OBJECT(parsed), nullptr, out);
        GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
        restored.assign(reinterpret_cast<const char*>(array->data), array->len);
        g_object_unref(out);
    }
    g_object_unref(parsed);
    return restored;
}

} // namespace velquin
