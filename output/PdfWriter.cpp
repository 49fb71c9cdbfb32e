// The PDF writer: lays a mail's header and body out in lines on PDF pages through the canvas.
//
// Invariants of the layout:
//  1. Every line is drawn with its baseline above kPdfBottomY; before a line that would not be, a new
//     page starts with the same font, size and colour and the line goes to kPdfTopY. Empty lines only
//     move the position, so trailing blank lines never open an empty page.
//  2. Line breaks come from the texts' own line-break characters and from piece cuts, never from a
//     character sequence that mail text could contain.
//  3. Pieces are cut between code points, never inside a UTF-8 sequence.
//  4. The file exists under its name only when the document is complete (the canvas saves by rename).
#include "output/PdfWriter.h"

#include "platform/PdfCanvas.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <exception>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// Byte length of the UTF-8 sequence that starts with lead (the text is known to be valid).
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    return 4;
}

// Length in bytes of the line break at text[pos], 0 when there is none.
size_t LineBreakAt(std::string_view text, size_t pos)
{
    const char c = text[pos];
    if (c == '\r')
        return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f')
        return 1;
    const std::string_view at = text.substr(pos);
    if (at.starts_with("\xC2\x85"))
        return 2;
    if (at.starts_with("\xE2\x80\xA8") || at.starts_with("\xE2\x80\xA9"))
        return 3;
    return 0;
}

PdfWriteResult Failed(PdfWriteCode code, std::string message, int systemError = 0)
{
    return PdfWriteResult{code, std::move(message), 0, systemError};
}

PdfWriteResult FromCanvas(const PdfCanvasResult& status, const fs::path& file)
{
    if (status)
        return {};
    const PdfWriteCode code = status.m_code == PdfCanvasCode::kWriteFailed ? PdfWriteCode::kSaveFailed
                                                                           : PdfWriteCode::kCanvasFailed;
    return Failed(code, "PDF " + file.string() + ": " + status.m_strMessage, status.m_nSystemError);
}

// Font, size and colour of every page: the canvas keeps them, but they are applied again on each new
// page so that a page never depends on what an earlier one left behind.
PdfCanvasResult ApplyTextSettings(CPdfCanvas& canvas)
{
    if (PdfCanvasResult status = canvas.SetFont(kPdfFontFamilies); !status)
        return status;
    if (PdfCanvasResult status = canvas.SetTextSize(kPdfTextSize); !status)
        return status;
    return canvas.SetTextColor(0, 0, 0);
}

// Draws one text from layout.m_nTextY down, piece by piece, across as many pages as it needs.
PdfWriteResult DrawPdfTextBlock(PdfLayout& layout, CPdfCanvas& canvas, std::string_view text,
                                const fs::path& file)
{
    const double maxWidth = kPdfPageWidth - 2.0 * layout.m_nTextX;
    // One layout tells how much of a piece fits, and a piece drawn whole is drawn from that layout.
    const auto fitting = [&canvas, maxWidth](std::string_view front)
    { return canvas.FittingChars(front, maxWidth); };
    // Line by line as the text is walked: a body of millions of lines needs no list of them.
    for (bool last = false; !last;)
    {
        std::string_view line = TakePdfLine(text, last);
        do
        {
            const std::string_view piece = NextPdfPiece(line, kPdfPieceChars, fitting);
            if (layout.m_pStop && layout.m_pStop->load())
                return Failed(PdfWriteCode::kStopped, "PDF " + file.string() + ": stopped before the end");
            if (!piece.empty())
            {
                if (layout.m_nTextY <= kPdfBottomY)
                {
                    if (PdfCanvasResult status = canvas.NewPage(); !status)
                        return FromCanvas(status, file);
                    if (PdfCanvasResult status = ApplyTextSettings(canvas); !status)
                        return FromCanvas(status, file);
                    layout.m_nTextY = kPdfTopY;
                }
                if (PdfCanvasResult status = canvas.DrawText(layout.m_nTextX, layout.m_nTextY, piece);
                    !status)
                    return FromCanvas(status, file);
            }
            layout.m_nTextY -= kPdfLineStep;
        } while (!line.empty());
    }
    return {};
}

// The text itself when it is valid UTF-8 (a long body is not copied), else its repaired copy in storage.
std::string_view ValidUtf8(std::string_view text, std::string& storage)
{
    if (IsValidUtf8(text))
        return text;
    storage = ReplaceInvalidUtf8(text);
    return storage;
}

} // namespace

std::string_view TakePdfLine(std::string_view& rest, bool& last)
{
    for (size_t pos = 0; pos < rest.size(); ++pos)
        if (const size_t breakLength = LineBreakAt(rest, pos))
        {
            const std::string_view line = rest.substr(0, pos);
            rest.remove_prefix(pos + breakLength);
            last = false;
            return line;
        }
    const std::string_view line = rest;
    rest = {};
    last = true;
    return line;
}

std::vector<std::string_view> SplitPdfLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (bool last = false; !last;)
        lines.push_back(TakePdfLine(text, last));
    return lines;
}

std::string_view NextPdfPiece(std::string_view& rest, size_t maxChars,
                              const std::function<size_t(std::string_view)>& fitting)
{
    // Byte offsets of the first maxChars + 1 code points, so the limit can move back by whole characters.
    std::vector<size_t> offsets;
    size_t pos = 0;
    while (pos < rest.size() && offsets.size() <= maxChars)
    {
        offsets.push_back(pos);
        pos += SequenceLength(static_cast<unsigned char>(rest[pos]));
    }
    const bool fitsInChars = offsets.size() <= maxChars;
    size_t limit = fitsInChars ? offsets.size() : maxChars; // in code points
    const auto prefix = [&](size_t chars)
    { return rest.substr(0, chars < offsets.size() ? offsets[chars] : rest.size()); };

    const size_t fit = fitting && limit > 0 ? std::min(limit, fitting(prefix(limit))) : limit;
    if (fit < limit)
        limit = std::max<size_t>(fit, 1); // one character at least, so the text always moves
    else if (fitsInChars)
    {
        const std::string_view whole = rest;
        rest = {};
        return whole;
    }

    size_t cut = limit;
    while (true)
    {
        cut = limit;
        for (size_t i = limit; i-- > 1;)
        {
            if (rest[offsets[i]] == ' ')
            {
                cut = i;
                break;
            }
        }
        if (!fitting || cut <= 1)
            break;
        // On its own a piece can come out wider than it was within the line (a letter that joined the
        // next one takes its final form): measured again as it will be drawn, and cut shorter if so.
        const size_t alone = fitting(prefix(cut));
        if (alone >= cut)
            break;
        limit = std::max<size_t>(alone, 1);
    }
    const std::string_view piece = prefix(cut);
    rest.remove_prefix(piece.size());
    return piece;
}

PdfWriteResult WritePdfFile(ConversionState& state, const PdfMailHeader& header, std::string_view body,
                            const fs::path& outputPath)
{
    PdfLayout layout;
    layout.m_pStop = &state.m_job.m_bStopProcess;
    PdfWriteResult result = WritePdfFile(layout, header, body, outputPath);
    state.m_output.m_nPdfTextX = layout.m_nTextX;
    state.m_output.m_nPdfTextY = layout.m_nTextY;
    return result;
}

PdfWriteResult WritePdfFile(PdfLayout& layout, const PdfMailHeader& header, std::string_view body,
                            const fs::path& outputPath)
{
    try
    {
        CPdfCanvas canvas;
        if (PdfCanvasResult status = canvas.NewDocument(kPdfPageWidth, kPdfPageHeight); !status)
            return FromCanvas(status, outputPath);
        if (PdfCanvasResult status = ApplyTextSettings(canvas); !status)
            return FromCanvas(status, outputPath);
        layout.m_nTextX = kPdfLeftX;
        layout.m_nTextY = kPdfTopY;

        // The header's fields are joined by real line breaks, which the layout treats like those of
        // the fields themselves; the last one leaves an empty line between header and body.
        const std::string headerText = "To :" + ReplaceInvalidUtf8(header.m_strTo) +
                                       "\nSubject :" + ReplaceInvalidUtf8(header.m_strSubject) +
                                       "\nAttachments :" + ReplaceInvalidUtf8(header.m_strAttachments) + "\n";
        if (PdfWriteResult drawn = DrawPdfTextBlock(layout, canvas, headerText, outputPath); !drawn)
            return drawn;
        std::string storage;
        if (PdfWriteResult drawn = DrawPdfTextBlock(layout, canvas, ValidUtf8(body, storage), outputPath);
            !drawn)
            return drawn;

        const int pages = canvas.PageCount();
        if (PdfCanvasResult status = canvas.SaveToFile(outputPath); !status)
            return FromCanvas(status, outputPath);
        return PdfWriteResult{PdfWriteCode::kOk, {}, pages, 0};
    }
    catch (const std::exception& e)
    {
        // Out of memory on a huge body is the likely cause; the canvas's destructor has dropped the
        // document, so nothing is on disk.
        return Failed(PdfWriteCode::kCanvasFailed, "PDF " + outputPath.string() + ": " + e.what());
    }
}

} // namespace velquin
