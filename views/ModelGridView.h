// The skeleton of the mail and task views: a panel over a virtual report list (no widget per row, one
// selected row at a time) that asks the view's grid model for every cell it draws, with the row pictures
// sized for the display scale. Each view adds its columns, filter bar and handlers.
#pragma once

#include "views/GridImages.h"

#include <wx/listctrl.h>
#include <wx/panel.h>

namespace velquin
{

// The report list over a grid model; the model's cells, pictures and row looks come through the
// wxListCtrl callbacks a grid overrides.
template <class TModel>
class CModelReportCtrl : public wxListCtrl
{
public:
    CModelReportCtrl(wxWindow* parent, wxWindowID id, TModel& model)
        : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          m_model(model)
    {
    }

protected:
    TModel& m_model;
};

template <class TModel, class TGrid>
class CModelGridView : public wxPanel
{
public:
    TModel& Model() { return m_model; }
    TGrid& Grid() { return *m_pGrid; }

protected:
    CModelGridView(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {}

    // Makes the grid, which owns its row pictures; the view places it in its sizer.
    void MakeGrid(int displayScale)
    {
        m_pGrid = new TGrid(this, wxID_ANY, m_model);
        m_pGrid->AssignImageList(MakeRowImages(GridImageSize(displayScale)), wxIMAGE_LIST_SMALL);
    }

    TModel m_model;
    TGrid* m_pGrid = nullptr;
};

} // namespace velquin
