// Attachments saved beside their mail's document.
#include "output/AttachmentsBeside.h"

#include "mapi/PropTags.h"
#include "mime/MessageRenderer.h"
#include "output/FreeNameFile.h"
#include "output/OutputNames.h"
#include "platform/CRdoError.h"
#include "state/ConversionState.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// Names the step in every CRdoError thrown here and in each WriteFileAtFreeName call, so a
// failure's text tells which step failed.
constexpr const char* kOperation = "SaveAttachment";
// Longer "extensions" are taken for part of the name: ".tar.gz" keeps ".gz", "Re. the plan" keeps all.
constexpr size_t kMaxExtensionChars = 16;

// Falls back from the long file name to the short one to the display name, and returns an empty
// string when all three are empty.
std::string NameOfAttachment(const MapiAttachment& a)
{
    std::string name = a.props.GetText(PR_ATTACH_LONG_FILENAME);
    if (name.empty())
        name = a.props.GetText(PR_ATTACH_FILENAME);
    if (name.empty())
        name = a.props.GetText(PR_DISPLAY_NAME);
    // A sender's path ("../../x.txt", "C:\\tmp\\x.txt") is no part of the name a reader saves it under.
    const size_t slash = name.find_last_of("/\\");
    // A name that ends in a separator ("docs/") gives an empty string here, which
    // FileNameOfAttachment replaces with a numbered name.
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// name split at its last dot into name and extension (with the dot); a leading dot or a long or spaced
// tail is no extension.
AttachmentFileName SplitExtension(const std::string& name)
{
    // The tail's length counts the dot, hence the limit of kMaxExtensionChars + 1: "report.pdf"
    // has dot 6 and tail 4, so it splits into "report" and ".pdf"; ".bashrc" has dot 0 and stays
    // whole.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaxExtensionChars + 1 ||
        name.find(' ', dot) != std::string::npos)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

ItemRepair NotKept(const std::string& name, const std::string& reason)
{
    return {RepairCode::AttachmentNotKept,
            "the attachment \"" + name + "\" could not be saved beside the document: " + reason};
}

} // namespace

std::vector<const MapiAttachment*> AttachmentsBesideDocument(const MapiMessage& item, int outputType)
{
    std::vector<const MapiAttachment*> beside;
    // EML, MSG, PST and any other output type return an empty list.
    if (outputType != kOutputRtf && outputType != kOutputHtml && outputType != kOutputPdf)
        return beside;
    for (const MapiAttachment& a : item.Attachments())
        if (outputType != kOutputHtml || !HtmlDocumentShowsAttachment(item, a))
            beside.push_back(&a);
    return beside;
}

fs::path ClaimAttachmentFolder(const fs::path& document)
{
    // error is left holding the errno of the last mkdir the callback ran; it is zero only when
    // that mkdir succeeded, and then folder is the directory just made.
    int error = 0;
    const fs::path folder = ClaimOutputPath(document.parent_path(), document.stem().string(), " attachments",
                                            [&](const fs::path& candidate)
                                            {
                                                error = ::mkdir(candidate.c_str(), 0777) == 0 ? 0 : errno;
                                                return error;
                                            });
    if (error != 0)
        throw CRdoError(CRdoError::Code::WriteFailed, kOperation,
                        "the folder " + folder.string() + " could not be made (" + std::strerror(error) +
                            ")");
    return folder;
}

AttachmentFileName FileNameOfAttachment(const MapiAttachment& attachment, size_t number)
{
    std::string name = NameOfAttachment(attachment);
    AttachmentFileName file;
    // An embedded message is written by RenderMime, so its extension is always ".eml". With no
    // name it takes the subject: "Re. the plan" has a space after its dot, so the subject stays
    // whole and the file becomes "Re. the plan.eml".
    if (attachment.embedded)
    {
        // Saved as the message it is, whatever name it was sent under ("forwarded.msg" too).
        if (name.empty())
            name = attachment.embedded->Subject();
        file = {SplitExtension(name).strName, ".eml"};
    }
    else
        file = SplitExtension(name);
    // Both parts are cleaned apart so that the split already made is kept. A name left empty
    // becomes, for the third attachment, "attachment3" with its extension unchanged.
    file.strName = SanitizeFileNameKeepingCommas(file.strName);
    file.strExtension = SanitizeFileNameKeepingCommas(file.strExtension);
    if (file.strName.empty())
        file.strName = "attachment" + std::to_string(number);
    return file;
}

BesideResult WriteAttachmentsBeside(const fs::path& folder,
                                    const std::vector<const MapiAttachment*>& attachments)
{
    BesideResult result;
    for (size_t i = 0; i < attachments.size(); ++i)
    {
        const MapiAttachment& a = *attachments[i];
        // Numbers count from 1, as in AttachmentsNotKept, so one attachment gets the same shown
        // name in both lists.
        const AttachmentFileName file = FileNameOfAttachment(a, i + 1);
        const std::string shown = file.strName + file.strExtension;
        // It is checked before any write, so no file is created for content the message lacks.
        if (a.bDataMissing)
        {
            result.arrNotKept.push_back(
                NotKept(shown, "its content is not in the message (its mail program kept it apart, and it "
                               "was not found there)"));
            continue;
        }
        // Errors are caught per attachment so that one failure does not stop the rest; only
        // CRdoError and bad_alloc are caught here.
        try
        {
            if (a.embedded)
                WriteFileAtFreeName(folder, file.strName, file.strExtension, RenderMime(*a.embedded),
                                    kOperation);
            else if (const Bytes* data = a.props.GetBinary(PR_ATTACH_DATA_BIN))
                WriteFileAtFreeName(
                    folder, file.strName, file.strExtension,
                    std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), kOperation);
            else
            {
                result.arrNotKept.push_back(NotKept(shown, "it holds no data"));
                continue;
            }
            // It is reached only after a write returned, so nSaved counts files actually written.
            ++result.nSaved;
        }
        catch (const CRdoError& e)
        {
            result.arrNotKept.push_back(NotKept(shown, e.what()));
        }
        catch (const std::bad_alloc&)
        {
            result.arrNotKept.push_back(NotKept(shown, "not enough memory"));
        }
    }
    return result;
}

// It builds names exactly as WriteAttachmentsBeside does, so each attachment is reported under the
// name it would have been saved with.
BesideResult AttachmentsNotKept(const std::vector<const MapiAttachment*>& attachments,
                                const std::string& reason)
{
    BesideResult result;
    for (size_t i = 0; i < attachments.size(); ++i)
    {
        const AttachmentFileName file = FileNameOfAttachment(*attachments[i], i + 1);
        result.arrNotKept.push_back(NotKept(file.strName + file.strExtension, reason));
    }
    return result;
}

} // namespace velquin
