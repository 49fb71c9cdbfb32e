// The rules of the "Save As" dialog: the chosen option, the texts it shows, and the three values it leaves
// in the state (output kind, new output, browse for a folder). Every option sets all three, so no choice
// inherits a value from the option chosen before it.
#pragma once

#include "state/ConversionState.h"

#include <array>

namespace velquin
{

class CSaveKindChoice
{
public:
    enum Option
    {
        kSaveAsPst,
        kExistingProfile,
        kOffice365,
        kOtherFormats,
    };

    // String ids of an option's title, description and note (0: no note, its bullet hidden).
    struct OptionTexts
    {
        int titleId;
        int descriptionId;
        int noteId;
    };

    // The format list, in the order it shows; index 0 is the "Select" prompt.
    static constexpr std::array<const char*, 6> kFormats = {"Select", "MSG", "EML", "RTF", "PDF", "HTML"};
    // The box of "Next" without a format.
    static constexpr int kSelectFormatCaption = 284, kSelectFormatText = 285;

    // Opens the choice: kind 0, new output, browse for a folder; then "Save As PST".
    explicit CSaveKindChoice(ConversionState& state);

    void Choose(Option option);
    Option Chosen() const { return m_nOption; }
    bool FormatListEnabled() const { return m_nOption == kOtherFormats; }

    // "Next" with the format list's index (-1: none). False when "Other Formats" has no format, for which
    // the caller shows the select-format box and keeps the dialog open; true when the choice is complete.
    bool Next(int formatIndex);

    static OptionTexts TextsOf(Option option);
    // The output kind of a format list index; kOutputNone for the prompt and outside the list.
    static int OutputKindOfFormat(int index);

private:
    ConversionState& m_state;
    Option m_nOption = kSaveAsPst;
};

} // namespace velquin
