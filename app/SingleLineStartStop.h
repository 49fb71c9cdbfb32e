// The program's own message box: a caption, a picture for the icon kind, the message, and either Yes
// and No or a single OK, with an optional "Fix Now" button. The answer is recorded in the conversion
// state (MessageBoxAnswer) by the caller from the button that closed the box.
#pragma once

#include "frame/MessageBoxAnswer.h"
#include "state/IFrameServices.h"

#include <wx/dialog.h>

namespace velquin
{

class SingleLineStartStop : public wxDialog
{
public:
    SingleLineStartStop(wxWindow* parent, const std::string& caption, const std::string& message,
                        int iconKind, bool singleButton, const std::string& linkText);

    // Runs the box and returns the button that closed it.
    MessageBoxButton RunModal();

    // The art of an icon kind (1 information, 2 question, 3 warning, 4 error); empty for any other kind.
    static const char* ArtOfKind(int iconKind);

private:
    bool m_bSingleButton;
};

} // namespace velquin
