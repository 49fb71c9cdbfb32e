// Cuts an mbox file into message extents in one streaming pass: fixed-size windows, a memmem search for
// line starts "From ", and a hold-back of the bytes at each window edge, so memory stays at one window
// plus one From_ line whatever the size of the file.
//
// The separator rule (one rule for every listing and for the label scan):
//  1. A separator starts at the beginning of the file, right after a UTF-8 byte order mark there, or
//     right after a line feed. "From " in the middle of a line never cuts a message.
//  2. The line must then be one of
//       "From " alone (LF or CR LF), "From -" alone or "From - ..."   (Mozilla-family markers),
//       "From ??..."                                                   (Mac MBOX markers),
//       "From SENDER WEEKDAY MONTH DAY HH:MM[:SS] [ZONE [ZONE]] YYYY ..." (the classic From_ line, checked
//                                                    as mail readers check it, trailing text allowed),
//       "From ADDRESS" alone, with an "@" in the address, when the next line is a header field
//                                                    (Gmail-style exports that leave out the date).
//     So body lines such as "From here on" or "From Russia with love" stay in their message.
//  3. Every separator line starts a message, however close it is to the one before: a separator line
//     followed by nothing but blank lines before the next one is an empty message of its own, as
//     Python's mailbox module and the mail clients see it (joining it to the next message would make
//     that message the body of a message without a header).
//  4. Whatever lies before the first separator belongs to the first message. A file without any
//     separator is one whole message or nothing, as the listing chooses.
//  5. The line end is the file's own: a file whose first line end is a lone CR (old Mac mail) has CR
//     line ends, and a lone CR then ends each line; otherwise LF does (CR LF included).
//  6. A line that looks like a message start but is not one by rule 2 stays in the message before it,
//     and is reported (Rejected): a "From " line with an address or a date stamp, followed by a header
//     line, whose form rule 2 does not accept.
#pragma once

#include "records/ItemRepair.h"
#include "records/MailRecords.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velquin
{

// Where an extent ends when another separator follows it.
enum class MboxEndRule
{
    AtNextSeparator, // up to the separator: the line feed before it belongs to the message
    BeforeLineFeed,  // the line feed before the next separator is left out (label scan extents)
};

struct MboxSplitOptions
{
    size_t nWindowSize = 32768;
    MboxEndRule endRule = MboxEndRule::AtNextSeparator;
    bool bWholeFileWithoutSeparator = false; // no separator at all: one extent of the whole file
    const std::atomic<bool>* pStop = nullptr;
    // A link at the file's name is followed (the user's own chosen file may be one); a mailbox found below
    // the chosen folder is read only where it lies.
    bool bFollowLink = true;
};

class MboxSplitter
{
public:
    static constexpr size_t kDefaultWindowSize = 32768;
    // Longer lines are never separators; the hold-back at a window edge is bounded by this.
    static constexpr size_t kMaxFromLineLength = 1000;
    // How far into the next line the address-only form looks for "Name:".
    static constexpr size_t kMaxHeaderNameLength = 80;

    using EndRule = MboxEndRule;
    using Options = MboxSplitOptions;

    enum class ErrorCode
    {
        None,
        OpenFailed,
        ReadFailed,
    };
    struct Error
    {
        ErrorCode code = ErrorCode::None;
        int64_t nOffset = 0; // file offset of the failed read
        int nErrno = 0;
    };

    // A line that looked like a message start and was kept in the message before it (rule 6): a
    // From_-like line followed by a header, not in a form rule 2 accepts. The further such lines of the
    // same message are counted with its first (CountRepairAgain): a body of a million of them costs one
    // record.
    struct RejectedLine
    {
        int64_t nOffset = 0;
        std::string strLine; // the line's first kMaxRejectedLineText bytes, control characters as "?"
        uint64_t nCount = 1;
        std::vector<uint64_t> arrMorePlaces = {}; // the offsets of the next few
    };
    static constexpr size_t kMaxRejectedLineText = 80;

    explicit MboxSplitter(Options options = {});
    ~MboxSplitter();
    MboxSplitter(const MboxSplitter&) = delete;
    MboxSplitter& operator=(const MboxSplitter&) = delete;

    // Opens the file read-only, as OpenInputFile does: never waiting on a pipe, only a regular file, a link
    // followed only with bFollowLink. False (LastError OpenFailed) when it cannot be opened.
    bool Open(const std::filesystem::path& path);
    // Cuts bytes held in memory (they must outlive the splitter).
    void OpenMemory(const char* data, size_t size);

    // The next message extent in file order. False at the end of the file, when the stop flag is set
    // (Stopped) or when a read fails (LastError ReadFailed, with the extents before it already given).
    bool Next(FileScanDetail& extent);

    // Bytes read so far; the file size once Next has returned false without an error or stop.
    int64_t BytesRead() const { return m_nBytesRead; }
    // The bytes from file offset `offset` to the end of what has been read, while the splitter still holds
    // them; empty once they have left its window. Right after Next, the extent it gave is held whole
    // unless it began in an earlier window, so a reader can look into a message without reading it again.
    // Valid until the next call of Next.
    std::string_view Held(int64_t offset) const;
    int64_t SeparatorCount() const { return m_nSeparators; }
    bool Stopped() const { return m_bStopped; }
    const Error& LastError() const { return m_error; }
    // Rule 6's lines found so far and not yet taken, in file order, one record per message.
    const std::vector<RejectedLine>& Rejected() const { return m_arrRejected; }
    // Rule 6's lines found so far, handed over: the splitter keeps none of them afterwards. Right after
    // Next they are the lines of the extent it gave and of those before it not yet taken.
    std::vector<RejectedLine> TakeRejected() { return std::exchange(m_arrRejected, {}); }
    // True when the file has CR line ends (rule 5); decided with the first line end.
    bool HasCrLineEnds() const { return m_cLineEnd == '\r'; }

    // The separator test of rule 2 on one line (without its line end; a trailing CR is ignored), with
    // the start of the next line for the address-only form.
    static bool IsSeparatorLine(std::string_view line, std::string_view nextLine);
    // True when text begins with a header field's name (printable characters other than ":", at most
    // kMaxHeaderNameLength of them) and its ":".
    static bool StartsWithHeaderField(std::string_view text);

    // Every extent of a file; on failure the extents found before it, with the error in *error; the lines
    // of rule 6 in *rejected.
    static std::vector<FileScanDetail> SplitFile(const std::filesystem::path& path, Options options = {},
                                                 Error* error = nullptr,
                                                 std::vector<RejectedLine>* rejected = nullptr);
    // A rejection as the repair of the message that keeps the line (FromLineJoined, at the line's
    // offset, with its count and places): "the line ... at offset N ... kept in the message before it:
    // why".
    static ItemRepair DescribeRejected(const RejectedLine& line);
    static std::vector<FileScanDetail> SplitMemory(std::string_view data, Options options = {});

private:
    enum class Verdict
    {
        Separator,
        NotSeparator,
        Suspect, // not a separator, but a From_-like line before a header (rule 6)
        NeedMore,
    };

    bool FindNextSeparator(int64_t& offset);
    // Decides the line end (rule 5); false when more bytes are needed first.
    bool DecideLineEnd();
    Verdict Classify(size_t pos) const;
    bool Refill(size_t keepFrom);
    void Reject(int64_t offset, size_t pos);

    Options m_options;
    int m_fd = -1;
    bool m_bMemory = false;
    const char* m_pMemory = nullptr;
    size_t m_nMemorySize = 0;
    size_t m_nMemoryPos = 0;

    std::vector<char> m_buffer;
    size_t m_nLength = 0; // bytes held in m_buffer
    int64_t m_nBase = 0;  // file offset of m_buffer[0]
    size_t m_nScan = 0;   // where the search for the next "\nFrom " goes on
    bool m_bStartChecked = false;
    bool m_bEof = false;
    char m_cLineEnd = 0; // '\n' or '\r' once decided
    std::vector<RejectedLine> m_arrRejected;

    int64_t m_nBytesRead = 0;
    int64_t m_nMessageStart = 0;
    int64_t m_nSeparators = 0;
    bool m_bDone = false;
    bool m_bStopped = false;
    Error m_error;
};

} // namespace velquin
