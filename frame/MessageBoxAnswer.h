// The answer slots of the program's message boxes: how a box records which button closed it.
#pragma once

#include "state/ConversionState.h"

namespace velquin
{

// The ways a box can close. Close is the caption's close button or Esc, which count as No.
enum class MessageBoxButton
{
    Yes,
    No,
    Ok,
    Close,
};

// Every box clears the last answer when it opens, a single-button box too.
void BeginMessageBox(ConversionState& state);

// Records the answer of a box closed with the button and returns it as the caller reads it: 1 for Yes
// (or the OK of a single-button box), 0 for No. A single-button box leaves the answer slot at -1; No in
// a two-button box also leaves the sticky "No was pressed" mark (2).
int RecordMessageBoxAnswer(ConversionState& state, bool singleButton, MessageBoxButton button);

} // namespace velquin
