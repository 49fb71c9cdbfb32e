// A small PDF canvas on Cairo and Pango: pages of one size, a font with size and colour, lines of Unicode
// text at page positions, and a save that never leaves a half-written file. Every call reports its
// outcome, so a document that could not be drawn or written is never taken for saved.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velquin
{

enum class PdfCanvasCode
{
    kOk,
    kNoDocument,  // no document is open (never started, or already saved)
    kCairoFailed, // the drawing library reported an error; the document is unusable
    kNoFont,      // no installed font answers the family list
    kBadArgument, // a size or colour out of range, or a text holding a line break
    kWriteFailed, // the file could not be created, written or renamed into place
};

struct [[nodiscard]] PdfCanvasResult
{
    PdfCanvasCode m_code = PdfCanvasCode::kOk;
    std::string m_strMessage; // what failed, with the file and the system's reason; empty when kOk
    int m_nSystemError = 0;   // the system's errno of a failed write (kWriteFailed); 0 otherwise

    explicit operator bool() const { return m_code == PdfCanvasCode::kOk; }
};

class CPdfCanvas
{
public:
    CPdfCanvas();
    ~CPdfCanvas();
    CPdfCanvas(const CPdfCanvas&) = delete;
    CPdfCanvas& operator=(const CPdfCanvas&) = delete;

    // Starts a document held in memory with its first page; sizes in points (1/72 inch). A document
    // still open is dropped. Font "DejaVu Sans", size 12 and black until set otherwise.
    PdfCanvasResult NewDocument(double widthPoints, double heightPoints);

    // The font families, as fontconfig names them ("DejaVu Sans" or a comma list). A character that
    // these fonts lack is drawn from another installed font that has it, so Chinese, Cyrillic or Arabic
    // text gets real glyphs wherever the system has a font for them. kNoFont when nothing loads.
    PdfCanvasResult SetFont(const std::string& families);
    PdfCanvasResult SetTextSize(double points);
    // Components from 0 to 1.
    PdfCanvasResult SetTextColor(double red, double green, double blue);

    // Draws one line with its baseline starting at (x, y), where y counts upwards from the bottom edge
    // of the page, as PDF page coordinates do. The text must hold no line break (kBadArgument): the
    // caller places each line itself. Malformed UTF-8 and NUL are drawn as U+FFFD.
    PdfCanvasResult DrawText(double x, double y, std::string_view utf8);

    // How many code points from the front of a line of valid UTF-8 fit within maxWidth points, as DrawText
    // would draw the line now: each character takes the advance it has within the whole line. The line is
    // laid out once, and a DrawText of the same line that follows draws that layout. 0 without a document.
    size_t FittingChars(std::string_view utf8, double maxWidth);

    // Ends the current page and starts the next one of the same size.
    PdfCanvasResult NewPage();

    // Finishes the document and writes it to the file: first under a temporary name beside it, renamed
    // onto the file only once every byte is written, so a failure leaves nothing new under either name.
    // The document is closed afterwards, whether the save succeeded or not.
    PdfCanvasResult SaveToFile(const std::filesystem::path& file);

    // Pages of the open document, the current one included; 0 when none is open.
    int PageCount() const;
    // Lines laid out in the open document, the costly step of measuring and drawing: a line measured and
    // then drawn is laid out once.
    int LinesLaidOut() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velquin
