// Writes one mail as a PDF file of plain text: a header block (recipients, subject, attachment names)
// followed by the plain body, in lines of at most 80 characters on as many pages as the text needs.
#pragma once

#include "state/ConversionState.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// The header texts of one mail, each kept apart so that no character of the mail can be mistaken for
// a line break of the layout.
struct PdfMailHeader
{
    std::string m_strTo;          // the recipients as the item gives them
    std::string m_strSubject;     // the subject as read, not cleaned for a file name
    std::string m_strAttachments; // the attachment names, each followed by ";"
};

// Layout in PDF points on a US Letter page, y counted upwards from the bottom edge.
inline constexpr double kPdfPageWidth = 612;
inline constexpr double kPdfPageHeight = 792;
inline constexpr int kPdfLeftX = 30;    // left margin; the right margin is the same
inline constexpr int kPdfTopY = 730;    // baseline of the first line of a page
inline constexpr int kPdfBottomY = 76;  // a line whose baseline would be here or lower goes to a new page
inline constexpr int kPdfLineStep = 15; // baseline to baseline
inline constexpr double kPdfTextSize = 13.0;
inline constexpr size_t kPdfPieceChars = 80; // code points per drawn line at most
// The main font; characters it lacks (Chinese, Japanese, Korean...) come from any installed font that
// has them.
inline constexpr const char* kPdfFontFamilies = "DejaVu Sans";

enum class PdfWriteCode
{
    kOk,
    kStopped,      // the user stopped the job before the file was complete
    kCanvasFailed, // drawing failed (no font, the drawing library's error)
    kSaveFailed,   // the finished document could not be written under its name
};

struct [[nodiscard]] PdfWriteResult
{
    PdfWriteCode m_code = PdfWriteCode::kOk;
    std::string m_strMessage; // names the file and the cause; empty when kOk
    int m_nPages = 0;         // pages written
    int m_nSystemError = 0;   // the system's errno when the file could not be written (kSaveFailed)

    explicit operator bool() const { return m_code == PdfWriteCode::kOk; }
};

// Where the next line of a PDF being written goes, and the stop flag it reads before every line: a
// writer thread keeps its own.
struct PdfLayout
{
    int m_nTextX = 0;
    int m_nTextY = 0;
    const std::atomic<bool>* m_pStop = nullptr; // none: never stopped
};

// Lays out the header ("To :", "Subject :" and "Attachments :" lines, then an empty line) and the body
// from the top of the first page, and saves the document as outputPath. Sets state.m_output.m_nPdfTextX and
// state.m_output.m_nPdfTextY and moves the latter down the page; reads state.m_job.m_bStopProcess before
// every line. Succeeds only when the whole file is in place. On a stop or any failure nothing new is left on
// disk: outputPath keeps what stood there before (the empty file that MakeOutputPath reserved, which the
// caller removes as for any failed item) and the result says why.
PdfWriteResult WritePdfFile(ConversionState& state, const PdfMailHeader& header, std::string_view body,
                            const std::filesystem::path& outputPath);

// The lines of a text, split at each line break (CR LF, CR, LF, VT, FF, NEL, U+2028, U+2029). A text
// ending in a line break ends with an empty line; an empty text is one empty line.
// The same with the layout and the stop flag of one writer thread instead of the conversion state's.
PdfWriteResult WritePdfFile(PdfLayout& layout, const PdfMailHeader& header, std::string_view body,
                            const std::filesystem::path& outputPath);

std::vector<std::string_view> SplitPdfLines(std::string_view text);
// The first of those lines, taken off rest with its break; last is set when no break was left, so the
// line is the whole rest. Taking lines until last gives SplitPdfLines's list one by one.
std::string_view TakePdfLine(std::string_view& rest, bool& last);

// Takes the next piece to draw off the front of one line of valid UTF-8 and returns it. The piece is
// the whole rest when that has at most maxChars code points and all of them fit the width (fitting, given
// the first maxChars code points of the rest, answers how many of them fit; none means no width limit).
// Otherwise the limit is maxChars code points, fewer when fewer fit (never fewer than one), and the piece
// ends before the last space within the limit, unless that space is its first character, else at the
// limit. The space at a cut stays at the front of the rest.
std::string_view NextPdfPiece(std::string_view& rest, size_t maxChars,
                              const std::function<size_t(std::string_view)>& fitting = {});

} // namespace velquin
