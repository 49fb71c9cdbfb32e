// The "Saving Completed" dialog: how many items were saved and how many were not, a warning when none
// was saved or the save ended early, and a link that opens the folder holding the output.
#pragma once

#include "frame/IFrameServices.h"
#include "output/SaveCompletion.h"

#include <wx/dialog.h>

class wxStaticText;

namespace velquin
{

class CSaveCompleteDialog : public wxDialog
{
public:
    CSaveCompleteDialog(wxWindow* parent, const ConversionState& state, IFrameServices& frame);

    // The link's action; false when the folder could not be opened (the user has been told).
    bool OnOpenContainingFolder();
    const SaveCompletionText& Text() const { return m_text; }

private:
    const ConversionState& m_state;
    IFrameServices& m_frame;
    SaveCompletionText m_text;
    wxStaticText* m_pLink = nullptr;
};

} // namespace velquin
