// The message files of a mail folder, as the save takes them.
#include "engine/MessageFiles.h"

#include "engine/MailFileProbe.h"
#include "platform/InputFolder.h"

#include <set>
#include <unistd.h>

namespace velquin
{

namespace
{

// files, then each file the scan listed in folder that files lack: one gone since is named by its own
// failure rather than left out in silence.
std::vector<std::string> WithScannedFiles(const ScannedInputs& inputs, const std::string& folder,
                                          std::vector<std::string> files)
{
    const auto scanned = inputs.mapFolderFiles.find(folder);
    if (folder.empty() || scanned == inputs.mapFolderFiles.end())
        return files;
    const std::set<std::string> found(files.begin(), files.end());
    for (const std::string& file : scanned->second)
        if (!found.count(file))
            files.push_back(file);
    return files;
}

MessageFile Failed(const std::string& file, const std::string& why)
{
    return {.holds = MessageFile::Holds::Failed,
            .strPath = file,
            .strFailure = "open failed: " + file + ": message file " + why};
}

// How one file of such a folder is taken (chosen: a file the user chose, read also through a link).
MessageFile TakeMessageFile(const std::string& file, bool chosen,
                            const std::function<bool(const std::string&)>& wraps)
{
    if (wraps && wraps(file))
    {
        // Its source unwraps it; here only that it can be opened, and its size.
        int error = 0;
        InputFileState state;
        const int fd = OpenInputFile(file, chosen, error, &state);
        if (fd < 0)
            return Failed(file, "could not be opened: " + InputFileOpenError(error));
        ::close(fd);
        return {.holds = MessageFile::Holds::Wrapped, .strPath = file, .nLength = state.nSize};
    }
    const MailFileProbe probe = ProbeMailFile(file, chosen);
    switch (probe.kind)
    {
    case MailFileKind::Unreadable:
        return Failed(file, "could not be opened: " + InputFileOpenError(probe.nError));
    case MailFileKind::NoMail:
        return Failed(file, "holds no mail: " + probe.Why());
    case MailFileKind::Empty:
        // A file of no bytes is still a message of the folder (an empty one): the save names it.
        return {.holds = MessageFile::Holds::Message, .strPath = file};
    case MailFileKind::Message:
        return {.holds = MessageFile::Holds::Message,
                .strPath = file,
                .nStart = int64_t(probe.nMessageStart),
                .nLength = probe.state.nSize - int64_t(probe.nMessageStart)};
    case MailFileKind::Mailbox:
        return {.holds = MessageFile::Holds::Mailbox, .strPath = file};
    }
    return Failed(file, "could not be opened");
}

} // namespace

NodeMails MessageFilesNode(const ScanRecords& scan, const SourceSelection& selection,
                           std::vector<std::string> files, std::string folder, std::string listError,
                           const std::function<bool(const std::string&)>& wraps)
{
    // A folder the scan passed over is named by the scan's own line, and the files the scan listed in a
    // folder gone since by their own: then the folder is no loss of its own.
    const ScannedInputs& inputs = scan.m_inputs;
    if (inputs.setPassedOver.count(folder) || inputs.mapFolderFiles.count(folder))
        listError.clear();
    NodeMails mails{
        .kind = NodeMails::Kind::Files, .strFolder = std::move(folder), .strListError = std::move(listError)};
    for (const std::string& file : WithScannedFiles(scan.m_inputs, mails.strFolder, std::move(files)))
        mails.arrFiles.push_back(TakeMessageFile(file, IsChosenInput(selection, file), wraps));
    return mails;
}

} // namespace velquin
