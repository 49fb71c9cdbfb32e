// The PDF canvas on a Cairo PDF surface that streams into a spool (memory, then a temporary file once the
// document passes a MB), with Pango laying out each line so that fontconfig can pick a fallback font for
// every script the main font lacks.
#include "platform/PdfCanvas.h"

#include "platform/DocumentSpool.h"
#include "platform/OutputFile.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

PdfCanvasResult Fail(PdfCanvasCode code, std::string message, int systemError = 0)
{
    return PdfCanvasResult{code, std::move(message), systemError};
}

PdfCanvasResult NoDocument(const char* call)
{
    return Fail(PdfCanvasCode::kNoDocument, std::string(call) + ": no PDF document is open");
}

// Pango refuses malformed UTF-8 and stops at NUL; both would silently drop the rest of the line.
std::string Drawable(std::string_view text)
{
    std::string out = ReplaceInvalidUtf8(text);
    for (size_t pos = out.find('\0'); pos != std::string::npos; pos = out.find('\0', pos + 3))
        out.replace(pos, 1, "\xEF\xBF\xBD");
    return out;
}

} // namespace

struct CPdfCanvas::Impl
{
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cairo = nullptr;
    PangoLayout* m_layout = nullptr;
    // The line the layout holds (as given, and as handed to Pango): laying a line out is most of the cost
    // of drawing it, so a line that was measured is drawn without laying it out again.
    std::string m_strLine, m_strDrawable;
    DocumentSpool m_bytes;
    double m_width = 0, m_height = 0;
    double m_red = 0, m_green = 0, m_blue = 0;
    std::string m_families = "DejaVu Sans";
    double m_size = 12;
    int m_pages = 0;
    int m_laidOut = 0;

    bool IsOpen() const { return m_cairo != nullptr; }

    void Close()
    {
        if (m_layout)
            g_object_unref(m_layout);
        if (m_cairo)
            cairo_destroy(m_cairo);
        if (m_surface)
            cairo_surface_destroy(m_surface);
        m_layout = nullptr;
        m_cairo = nullptr;
        m_surface = nullptr;
        m_strLine.clear();
        m_strDrawable.clear();
        m_bytes.Clear();
        m_pages = 0;
        m_laidOut = 0;
    }

    // Puts the line into the layout unless it is there already; a change of font lays it out anew.
    void SetLine(std::string_view utf8)
    {
        if (utf8 == m_strLine && !m_strDrawable.empty())
            return;
        m_strLine.assign(utf8);
        m_strDrawable = Drawable(utf8);
        pango_layout_set_text(m_layout, m_strDrawable.data(), static_cast<int>(m_strDrawable.size()));
        ++m_laidOut;
    }

    PdfCanvasResult CairoStatus(const char* call) const
    {
        const cairo_status_t status = cairo_status(m_cairo);
        if (status == CAIRO_STATUS_SUCCESS)
            return {};
        return Fail(PdfCanvasCode::kCairoFailed, std::string(call) + ": " + cairo_status_to_string(status));
    }

    // Applies family and size to the layout and proves that some font answers them.
    PdfCanvasResult ApplyFont()
    {
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, m_families.c_str());
        // Absolute size: device units are points on a PDF surface, whatever the screen resolution.
        pango_font_description_set_absolute_size(description, m_size * PANGO_SCALE);
        PangoFont* font = pango_context_load_font(pango_layout_get_context(m_layout), description);
        if (!font)
        {
            pango_font_description_free(description);
            return Fail(PdfCanvasCode::kNoFont, "no installed font answers \"" + m_families + "\"");
        }
        g_object_unref(font);
        pango_layout_set_font_description(m_layout, description);
        pango_font_description_free(description);
        return {};
    }
};

static cairo_status_t AppendToDocument(void* closure, const unsigned char* data, unsigned int length)
{
    try
    {
        static_cast<DocumentSpool*>(closure)->Append(data, length);
    }
    catch (...)
    {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

CPdfCanvas::CPdfCanvas() : m_impl(std::make_unique<Impl>()) {}

CPdfCanvas::~CPdfCanvas()
{
    m_impl->Close();
}

PdfCanvasResult CPdfCanvas::NewDocument(double widthPoints, double heightPoints)
{
    m_impl->Close();
    if (!(widthPoints > 0 && heightPoints > 0))
        return Fail(PdfCanvasCode::kBadArgument, "NewDocument: page size must be positive");
    Impl& d = *m_impl;
    d.m_surface =
        cairo_pdf_surface_create_for_stream(AppendToDocument, &d.m_bytes, widthPoints, heightPoints);
    d.m_cairo = cairo_create(d.m_surface);
    if (PdfCanvasResult status = d.CairoStatus("NewDocument"); !status)
    {
        d.Close();
        return status;
    }
    d.m_layout = pango_cairo_create_layout(d.m_cairo);
    // Unhinted metrics: widths must not depend on a screen's pixel grid in a document meant for paper.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(d.m_layout), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(pango_layout_get_context(d.m_layout), FALSE);
    pango_layout_context_changed(d.m_layout);
    d.m_width = widthPoints;
    d.m_height = heightPoints;
    d.m_pages = 1;
    if (PdfCanvasResult status = d.ApplyFont(); !status)
    {
        d.Close();
        return status;
    }
    return {};
}

PdfCanvasResult CPdfCanvas::SetFont(const std::string& families)
{
    if (!m_impl->IsOpen())
        return NoDocument("SetFont");
    const std::string previous = m_impl->m_families;
    m_impl->m_families = families;
    PdfCanvasResult status = m_impl->ApplyFont();
    if (!status)
        m_impl->m_families = previous;
    return status;
}

PdfCanvasResult CPdfCanvas::SetTextSize(double points)
{
    if (!m_impl->IsOpen())
        return NoDocument("SetTextSize");
    if (!(points > 0 && points <= 1000))
        return Fail(PdfCanvasCode::kBadArgument,
                    "SetTextSize: " + std::to_string(points) + " is out of range");
    m_impl->m_size = points;
    return m_impl->ApplyFont();
}

PdfCanvasResult CPdfCanvas::SetTextColor(double red, double green, double blue)
{
    if (!m_impl->IsOpen())
        return NoDocument("SetTextColor");
    for (double c : {red, green, blue})
        if (!(c >= 0 && c <= 1))
            return Fail(PdfCanvasCode::kBadArgument, "SetTextColor: components run from 0 to 1");
    m_impl->m_red = red;
    m_impl->m_green = green;
    m_impl->m_blue = blue;
    return {};
}

PdfCanvasResult CPdfCanvas::DrawText(double x, double y, std::string_view utf8)
{
    Impl& d = *m_impl;
    if (!d.IsOpen())
        return NoDocument("DrawText");
    if (utf8.empty())
        return {};
    d.SetLine(utf8);
    if (pango_layout_get_line_count(d.m_layout) != 1)
        return Fail(PdfCanvasCode::kBadArgument, "DrawText: the text holds a line break");
    cairo_set_source_rgb(d.m_cairo, d.m_red, d.m_green, d.m_blue);
    // Cairo's y runs down from the top edge; the caller's runs up from the bottom edge.
    cairo_move_to(d.m_cairo, x, d.m_height - y);
    pango_cairo_show_layout_line(d.m_cairo, pango_layout_get_line_readonly(d.m_layout, 0));
    return d.CairoStatus("DrawText");
}

size_t CPdfCanvas::FittingChars(std::string_view utf8, double maxWidth)
{
    Impl& d = *m_impl;
    if (!d.IsOpen() || utf8.empty())
        return 0;
    d.SetLine(utf8);
    const std::string& text = d.m_strDrawable;
    // The advance of each character, at the byte where it starts, from the runs of the first line (in
    // visual order; each run gives its characters' widths in logical order).
    std::vector<int> advance(text.size(), 0);
    const PangoLayoutLine* line = pango_layout_get_line_readonly(d.m_layout, 0);
    for (GSList* run = line ? line->runs : nullptr; run; run = run->next)
    {
        auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
        std::vector<int> widths(size_t(std::max(glyphs->item->num_chars, 0)));
        pango_glyph_item_get_logical_widths(glyphs, text.c_str(), widths.data());
        const char* at = text.data() + glyphs->item->offset;
        for (const int width : widths)
        {
            advance[size_t(at - text.data())] = width;
            at = g_utf8_next_char(at);
        }
    }
    const double limit = maxWidth * PANGO_SCALE;
    double width = 0;
    size_t chars = 0;
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at), ++chars)
    {
        width += advance[size_t(at - text.data())];
        if (width > limit)
            break;
    }
    return chars;
}

PdfCanvasResult CPdfCanvas::NewPage()
{
    if (!m_impl->IsOpen())
        return NoDocument("NewPage");
    cairo_show_page(m_impl->m_cairo);
    PdfCanvasResult status = m_impl->CairoStatus("NewPage");
    if (status)
        ++m_impl->m_pages;
    return status;
}

PdfCanvasResult CPdfCanvas::SaveToFile(const fs::path& file)
{
    Impl& d = *m_impl;
    if (!d.IsOpen())
        return NoDocument("SaveToFile");
    cairo_surface_finish(d.m_surface);
    const cairo_status_t status = cairo_surface_status(d.m_surface);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        d.Close();
        return Fail(PdfCanvasCode::kCairoFailed,
                    "finishing " + file.string() + ": " + cairo_status_to_string(status));
    }
    std::string error;
    int systemError = 0;
    try
    {
        error = WriteFileAtomically(
            file, [&d](ByteSink& out) { d.m_bytes.WriteTo(out); }, 0644, &systemError);
    }
    catch (const std::exception& e)
    {
        error = "writing " + file.string() + ": " + e.what();
    }
    d.Close();
    if (!error.empty())
        return Fail(PdfCanvasCode::kWriteFailed, std::move(error), systemError);
    return {};
}

int CPdfCanvas::PageCount() const
{
    return m_impl->m_pages;
}

int CPdfCanvas::LinesLaidOut() const
{
    return m_impl->m_laidOut;
}

} // namespace velquin
