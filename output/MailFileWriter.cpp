// One mail as a file of the file save (WriteMailFile): its import, its document, and the name it takes in
// its turn among the writer threads.
#include "output/CSavetoAll.h"

#include "output/AttachmentsBeside.h"
#include "output/OutputNames.h"
#include "output/ParallelItemWriter.h"
#include "platform/AtomicFile.h"
#include "platform/CRdoError.h"
#include "platform/FileWrite.h"

#include <cerrno>
#include <memory>
#include <new>
#include <optional>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// A mail that needs more memory than the save can have fails alone, like one that cannot be read.
CRdoError OutOfMemory()
{
    return CRdoError(CRdoError::Code::WriteFailed, "SaveAs", "not enough memory for this mail");
}

// The failure line of a mail whose file could not be written.
std::string WritingFailed(const fs::path& path, const CRdoError& e)
{
    return "writing " + path.string() + " failed: " + e.what();
}

// Names an unnamed file at the first free name of result.strFileName + extension in folder; true when it
// took one (the result is then saved). path is the name taken, or the one the naming failed at (the
// result says why).
bool NameUnnamedFile(UnnamedOutputFile& file, const fs::path& folder, const std::string& extension,
                     OutputNameCounters* counters, ItemWriteResult& result, fs::path& path)
{
    path = folder / (result.strFileName + extension);
    try
    {
        ClaimOutputPath(
            folder, result.strFileName, extension,
            [&](const fs::path& candidate)
            {
                path = candidate;
                return file.TakeName(candidate) ? 0 : EEXIST;
            },
            counters);
        result.status = ItemWriteResult::Status::Saved;
        return true;
    }
    catch (const CRdoError& e)
    {
        result.strFailure = WritingFailed(path, e);
        result.bEndsSave = IsOutOfRoom(e.SystemError());
        return false;
    }
}

// One mail as a file of the output kind, in the steps WriteMailFile takes: the import, the document
// written into an unnamed file where the kind is rendered, then its name by one of three roads. Lives for
// one call on one writer thread; it shares nothing with the other writers but the name counters.
class MailFileWriter
{
public:
    MailFileWriter(const SaveOperations& ops, int outputType, ItemWriteJob& job, OutputNameCounters* counters)
        : m_ops(ops), m_nOutputType(outputType), m_job(job), m_pCounters(counters),
          m_extension(ExtensionForOutput(outputType))
    {
        m_result.extent = job.extent;
        m_result.status = ItemWriteResult::Status::Failed;
    }
    MailFileWriter(const MailFileWriter&) = delete;
    MailFileWriter& operator=(const MailFileWriter&) = delete;

    // The item of the job's bytes, completed by repairer when given, and the file name made from its
    // subject. False when the import failed (the result says why).
    bool Import(const IMailSource* repairer);
    // The document written whole into an unnamed file of the job's folder, where the output kind is
    // rendered and the folder's file system gives unnamed files. False when writing it failed (the result
    // says why).
    bool RenderUnnamed();
    bool Rendered() const { return m_pUnnamed != nullptr; }
    // RTF, HTML and PDF documents cannot hold every attachment: those go beside the document.
    bool HasAttachmentsBeside() const { return !m_beside.empty(); }

    // The three roads to the file's name. The rendered file is named in its turn, possibly by another
    // writer thread, while this one goes on to the next mail.
    ItemWriteResult NameInTurn(ItemNamingTurn& turn);
    // The rendered file is named in its turn by this thread, which claims the attachments' folder after
    // the name it took before passing the turn on.
    ItemWriteResult NameWithAttachmentFolder(ItemNamingTurn& turn);
    // A name is reserved in the turn, and the file written under it afterwards: for writers that draw
    // straight into their file (saveAs), or where the folder gives no unnamed file.
    ItemWriteResult WriteUnderReservedName(ItemNamingTurn& turn);

    ItemWriteResult TakeResult() { return std::move(m_result); }

private:
    // The mail fails at path; a full disk (or quota) ends the save with it.
    void NoteWriteFailure(const fs::path& path, const CRdoError& e);
    // The folder for the attachments beside the document at document, claimed in the document's turn so
    // that its name follows the one the document took; its failure is kept for SaveAttachmentsBeside.
    void ClaimBesideFolder(const fs::path& document);
    // The attachments written beside the document after the turn, in parallel with the other mails; those
    // that could not be are named in the result.
    void SaveAttachmentsBeside();
    // Gives back a reserved name whose file could not be written.
    void UndoReservedName(const fs::path& path);

    const SaveOperations& m_ops;
    const int m_nOutputType;
    ItemWriteJob& m_job;
    OutputNameCounters* const m_pCounters;
    const std::string m_extension;
    ItemWriteResult m_result;
    MapiMessage m_item;
    // The document goes into its file as it is made: a big mail is never held twice over as its file.
    const ByteProducer m_produce = [this](ByteSink& out)
    { m_ops.render(m_item, m_job.message, m_nOutputType, out); };
    std::shared_ptr<UnnamedOutputFile> m_pUnnamed; // set once the bytes wait in an unnamed file
    std::vector<const MapiAttachment*> m_beside;   // attachments the document cannot hold
    std::optional<fs::path> m_besideFolder;
    std::string m_strBesideError;
};

bool MailFileWriter::Import(const IMailSource* repairer)
{
    try
    {
        if (!m_ops.import)
            throw CRdoError(CRdoError::Code::NotSupported, "Import", "no message importer");
        m_item = m_ops.import(m_job.message);
    }
    catch (const CRdoError& e)
    {
        m_result.strFailure = std::string("import failed: ") + e.what();
        return false;
    }
    catch (const std::bad_alloc&)
    {
        m_result.strFailure = std::string("import failed: ") + OutOfMemory().what();
        return false;
    }
    if (repairer)
        repairer->RepairImportedMail(m_item, m_job.message);
    if (m_nOutputType != kOutputEml)
        ReleaseImportedMessage(m_job.message);
    m_result.strSubject = m_item.Subject();
    // An EML file is the message's own bytes, whatever its import had to repair.
    m_result.arrRepairs =
        m_nOutputType == kOutputEml ? m_job.extent.arrRepairs : RepairsOf(m_job.extent, m_item);
    m_result.strFileName =
        m_result.strSubject.empty() ? std::string("unknown") : SanitizeFileName(m_result.strSubject, true);
    m_beside = AttachmentsBesideDocument(m_item, m_nOutputType);
    return true;
}

bool MailFileWriter::RenderUnnamed()
{
    if (!m_ops.render)
        return true;
    try
    {
        auto file = std::make_shared<UnnamedOutputFile>();
        if (file->Create(m_job.folder, m_produce, "SaveAs"))
            m_pUnnamed = std::move(file);
        return true;
    }
    catch (const CRdoError& e)
    {
        NoteWriteFailure(m_job.folder / (m_result.strFileName + m_extension), e);
    }
    catch (const std::bad_alloc&)
    {
        NoteWriteFailure(m_job.folder / (m_result.strFileName + m_extension), OutOfMemory());
    }
    return false;
}

ItemWriteResult MailFileWriter::NameInTurn(ItemNamingTurn& turn)
{
    // An abandoned job's step is dropped, and its unnamed file vanishes with it.
    return turn.Defer(std::move(m_result),
                      [file = m_pUnnamed, folder = m_job.folder, extension = m_extension,
                       counters = m_pCounters](ItemWriteResult& r)
                      {
                          fs::path path;
                          NameUnnamedFile(*file, folder, extension, counters, r, path);
                      });
}

ItemWriteResult MailFileWriter::NameWithAttachmentFolder(ItemNamingTurn& turn)
{
    if (!turn.Take())
        return {};
    fs::path path;
    const bool named = NameUnnamedFile(*m_pUnnamed, m_job.folder, m_extension, m_pCounters, m_result, path);
    if (named)
        ClaimBesideFolder(path);
    turn.Pass();
    if (named)
        SaveAttachmentsBeside();
    return TakeResult();
}

ItemWriteResult MailFileWriter::WriteUnderReservedName(ItemNamingTurn& turn)
{
    if (!turn.Take())
        return {};
    const fs::path path = MakeOutputPath(m_job.folder, m_result.strFileName, m_extension, m_pCounters);
    ClaimBesideFolder(path);
    turn.Pass();
    try
    {
        if (m_ops.render)
            CommitFileAtomically(path, m_produce, "SaveAs");
        else if (m_ops.saveAs)
            m_ops.saveAs(m_item, m_job.message, path, m_nOutputType);
        else
            throw CRdoError(CRdoError::Code::NotSupported, "SaveAs", "no message writer");
    }
    catch (const CRdoError& e)
    {
        UndoReservedName(path);
        NoteWriteFailure(path, e);
        return TakeResult();
    }
    catch (const std::bad_alloc&)
    {
        UndoReservedName(path);
        NoteWriteFailure(path, OutOfMemory());
        return TakeResult();
    }
    m_result.status = ItemWriteResult::Status::Saved;
    SaveAttachmentsBeside();
    return TakeResult();
}

void MailFileWriter::NoteWriteFailure(const fs::path& path, const CRdoError& e)
{
    m_result.strFailure = WritingFailed(path, e);
    m_result.bEndsSave = IsOutOfRoom(e.SystemError());
}

void MailFileWriter::ClaimBesideFolder(const fs::path& document)
{
    if (m_beside.empty())
        return;
    try
    {
        m_besideFolder = ClaimAttachmentFolder(document);
    }
    catch (const CRdoError& e)
    {
        m_strBesideError = e.what();
    }
}

void MailFileWriter::SaveAttachmentsBeside()
{
    if (m_beside.empty())
        return;
    BesideResult saved = m_besideFolder ? WriteAttachmentsBeside(*m_besideFolder, m_beside)
                                        : AttachmentsNotKept(m_beside, m_strBesideError);
    m_result.nAttachmentsBeside = saved.nSaved;
    m_result.nAttachmentsNotKept = int64_t(saved.arrNotKept.size());
    m_result.arrRepairs.insert(m_result.arrRepairs.end(), saved.arrNotKept.begin(), saved.arrNotKept.end());
}

void MailFileWriter::UndoReservedName(const fs::path& path)
{
    // An empty or half file must not stay under the name, nor the empty folder made for its attachments,
    // and the next search of the name must find it free again.
    std::error_code ec;
    fs::remove(path, ec);
    if (m_besideFolder)
        fs::remove(*m_besideFolder, ec);
    if (m_pCounters)
        m_pCounters->Freed(m_job.folder, m_result.strFileName, m_extension);
}

} // namespace

ItemWriteResult WriteMailFile(const SaveOperations& ops, int outputType, const IMailSource* repairer,
                              ItemWriteJob& job, ItemNamingTurn& turn, OutputNameCounters* counters)
{
    MailFileWriter writer(ops, outputType, job, counters);
    if (!writer.Import(repairer) || !writer.RenderUnnamed())
        return writer.TakeResult();
    // The file is made whole before its turn where it can be, so the turn only names it: nothing has to
    // reserve the name meanwhile, and the writers wait on each other for no more than a link.
    if (writer.Rendered() && !writer.HasAttachmentsBeside())
        return writer.NameInTurn(turn);
    if (writer.Rendered())
        return writer.NameWithAttachmentFolder(turn);
    return writer.WriteUnderReservedName(turn);
}

} // namespace velquin
