// The "Saving Completed" dialog: how many items were saved, saved with repairs, not saved, not supported
// and left out, a warning when none was saved, items were lost or the save ended early, "View List" for
// the lines behind those counts, and a link that opens the folder holding the output.
#pragma once

#include "output/SaveCompletion.h"
#include "state/IFrameServices.h"

#include <wx/dialog.h>

class wxButton;
class wxStaticText;

namespace velquin
{

class CSaveCompleteDialog : public wxDialog
{
public:
    CSaveCompleteDialog(wxWindow* parent, const ConversionState& state, IFrameServices& frame);

    // The link's action; false when the folder could not be opened (the user has been told).
    bool OnOpenContainingFolder();
    // "View List": the list of repaired, lost and unsupported items, modal over this dialog.
    void OnViewList();
    const SaveCompletionText& Text() const { return m_text; }

private:
    const ConversionState& m_state;
    IFrameServices& m_frame;
    SaveCompletionText m_text;
    wxStaticText* m_pLink = nullptr;
    wxButton* m_pViewList = nullptr; // only when there is a list to show
    wxButton* m_pOk = nullptr;       // the default button, which has the focus
};

} // namespace velquin
