// Recording the answer of a message box.
#include "frame/MessageBoxAnswer.h"

namespace velquin
{

void BeginMessageBox(ConversionState& state)
{
    state.m_outcome.m_nMsgBoxResult = -1;
}

int RecordMessageBoxAnswer(ConversionState& state, bool singleButton, MessageBoxButton button)
{
    // A single-button box returns 1 without writing either slot, so the answer stays at the -1
    // that BeginMessageBox wrote.
    if (singleButton)
        return 1;
    if (button == MessageBoxButton::Yes || button == MessageBoxButton::Ok)
    {
        state.m_outcome.m_nMsgBoxResult = 1;
        return 1;
    }
    // Every button but Yes and Ok lands here, so Close counts as No; both also set the button slot
    // to 2.
    state.m_outcome.m_nMsgBoxResult = 0;
    state.m_outcome.m_nMsgBoxButton = 2;
    return 0;
}

} // namespace velquin
