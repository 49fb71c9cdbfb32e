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
    return MessageFileOf(file, ProbeMailFile(file, chosen));
}

} // namespace

MessageFile MessageFileOf(const std::string& file, const MailFileProbe& probe)
{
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

namespace
{

// files, then each message file the scan listed in folder that files lack (gone since the scan), taken
// as it is now: one gone since is named by its own failure rather than left out in silence.
NodeMails FilesNode(const ScanRecords& scan, const SourceSelection& selection, std::vector<MessageFile> files,
                    std::string folder, std::string listError,
                    const std::function<bool(const std::string&)>& wraps)
{
    // A folder the scan passed over is named by the scan's own line, and the files the scan listed in a
    // folder gone since by their own: then the folder is no loss of its own.
    const ScannedInputs& inputs = scan.m_inputs;
    if (inputs.setPassedOver.count(folder) || inputs.mapFolderFiles.count(folder))
        listError.clear();
    NodeMails mails{.kind = NodeMails::Kind::Files,
                    .arrFiles = std::move(files),
                    .strFolder = std::move(folder),
                    .strListError = std::move(listError)};
    const auto scanned = inputs.mapFolderFiles.find(mails.strFolder);
    if (mails.strFolder.empty() || scanned == inputs.mapFolderFiles.end())
        return mails;
    std::set<std::string> listed;
    for (const MessageFile& file : mails.arrFiles)
        listed.insert(file.strPath);
    for (const std::string& file : scanned->second)
        if (!listed.count(file))
            mails.arrFiles.push_back(TakeMessageFile(file, IsChosenInput(selection, file), wraps));
    return mails;
}

} // namespace

NodeMails MessageFilesNode(const ScanRecords& scan, const SourceSelection& selection,
                           const std::vector<std::string>& files, std::string folder, std::string listError,
                           const std::function<bool(const std::string&)>& wraps)
{
    std::vector<MessageFile> taken;
    taken.reserve(files.size());
    for (const std::string& file : files)
        taken.push_back(TakeMessageFile(file, IsChosenInput(selection, file), wraps));
    return FilesNode(scan, selection, std::move(taken), std::move(folder), std::move(listError), wraps);
}

NodeMails MessageFilesNode(const ScanRecords& scan, const SourceSelection& selection,
                           std::vector<MessageFile> taken, std::string folder, std::string listError)
{
    return FilesNode(scan, selection, std::move(taken), std::move(folder), std::move(listError), {});
}

} // namespace velquin
