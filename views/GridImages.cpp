// The grid pictures, drawn rather than loaded so the program carries no image files.
#include "views/GridImages.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <algorithm>

namespace velquin
{
namespace
{

wxBitmap Blank(int size)
{
    wxImage image(size, size);
    image.InitAlpha();
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            image.SetAlpha(x, y, 0);
    return wxBitmap(image);
}

wxBitmap Draw(int size, void (*paint)(wxDC&, int))
{
    wxBitmap bitmap(size, size);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        paint(dc, size);
    }
    wxImage image = bitmap.ConvertToImage();
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}

void Envelope(wxDC& dc, int s)
{
    dc.SetPen(wxPen(wxColour(90, 110, 140)));
    dc.SetBrush(wxBrush(wxColour(250, 240, 200)));
    dc.DrawRectangle(1, s / 4, s - 2, s / 2 + 1);
    dc.DrawLine(1, s / 4, s / 2, s / 2 + 1);
    dc.DrawLine(s / 2, s / 2 + 1, s - 2, s / 4);
}

void PaperClip(wxDC& dc, int s)
{
    dc.SetPen(wxPen(wxColour(80, 80, 80), std::max(1, s / 12)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRoundedRectangle(s / 3, 1, s / 3, s - 2, s / 6);
    dc.DrawLine(s / 2, s / 4, s / 2, s - s / 4);
}

// A sheet with an empty box: a task still open.
void Task(wxDC& dc, int s)
{
    dc.SetPen(wxPen(wxColour(90, 110, 140)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(2, 1, s - 4, s - 2);
    dc.SetPen(wxPen(wxColour(120, 120, 120)));
    dc.DrawRectangle(s / 4, s / 4, s / 2, s / 2);
}

// A sheet with a tick: a completed task.
void TaskDone(wxDC& dc, int s)
{
    dc.SetPen(wxPen(wxColour(90, 110, 140)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(2, 1, s - 4, s - 2);
    dc.SetPen(wxPen(wxColour(30, 140, 60), std::max(2, s / 8)));
    dc.DrawLine(s / 4, s / 2, s / 2 - 1, s - s / 4);
    dc.DrawLine(s / 2 - 1, s - s / 4, s - s / 4, s / 4);
}

void Page(wxDC& dc, int s)
{
    dc.SetPen(wxPen(wxColour(90, 110, 140)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(s / 4, 1, s / 2, s - 2);
    for (int y = s / 4; y < s - s / 4; y += std::max(2, s / 6))
        dc.DrawLine(s / 4 + 2, y, s - s / 4 - 2, y);
}

void Exclamation(wxDC& dc, int s)
{
    dc.SetPen(wxPen(wxColour(200, 30, 30), std::max(2, s / 8)));
    dc.DrawLine(s / 2, 2, s / 2, s - s / 3);
    dc.DrawPoint(s / 2, s - 3);
}

void Flag(wxDC& dc, int s)
{
    dc.SetPen(wxPen(wxColour(80, 80, 80)));
    dc.DrawLine(s / 4, 1, s / 4, s - 1);
    dc.SetBrush(wxBrush(wxColour(200, 30, 30)));
    dc.DrawRectangle(s / 4, 2, s / 2, s / 3);
}

void Bin(wxDC& dc, int s)
{
    dc.SetPen(wxPen(wxColour(80, 80, 80)));
    dc.SetBrush(wxBrush(wxColour(210, 210, 210)));
    dc.DrawRectangle(s / 4, s / 4, s / 2, s - s / 4 - 2);
    dc.DrawLine(s / 6, s / 4, s - s / 6, s / 4);
}

} // namespace

int GridImageSize(int displayScale)
{
    return displayScale >= 150 ? 24 : 16;
}

wxImageList* MakeRowImages(int size)
{
    auto* images = new wxImageList(size, size, true, 27);
    for (int i = 0; i < 22; ++i)
    {
        if (i % 11 == kRowImageOpenEnvelope)
            images->Add(Draw(size, Envelope));
        else if (i % 11 == kRowImageTask)
            images->Add(Draw(size, Task));
        else if (i % 11 == kRowImageTaskDone)
            images->Add(Draw(size, TaskDone));
        else if (i % 11 == kRowImagePaperClip)
            images->Add(Draw(size, PaperClip));
        else
            images->Add(Blank(size));
    }
    for (auto paint : {Page, Exclamation, PaperClip, Flag, Bin})
        images->Add(Draw(size, paint));
    return images;
}

void SetColumnImage(wxListCtrl& list, int column, int image)
{
    wxListItem item;
    item.SetMask(wxLIST_MASK_IMAGE);
    item.SetImage(image);
    list.SetColumn(column, item);
}

int HeaderImageOfColumn(int column)
{
    switch (column)
    {
    case 0:
        return kHeaderImageImportance;
    case 1:
        return kHeaderImagePage;
    case 2:
        return kHeaderImagePaperClip;
    default:
        return -1;
    }
}

} // namespace velquin
