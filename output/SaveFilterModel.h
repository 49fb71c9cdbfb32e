// The rules of the "Apply Filter" dialog: the PST split option, a date range of whole days and the
// senders to leave out. The dialog's choices reach the state only at "Next"; Cancel leaves the state as
// the dialog found it.
#pragma once

#include "state/ConversionState.h"

#include <string>
#include <vector>

namespace velquin
{

// A sender address the filter accepts: at least 5 characters, exactly one "@", at least one ".", no "_"
// after the "@", and only digits, ASCII letters, "_", ".", "@" and "-".
bool IsValidSenderAddress(const std::string& text);

class CSaveFilterModel
{
public:
    struct SenderRow
    {
        std::string strAddress; // lower case
        bool bChecked = true;
    };

    enum class NextResult
    {
        Closed,         // the filter is in the state
        DateOrderError, // From is after To: the box 237/236 is shown and nothing was written
    };

    static constexpr int kFilterCaption = 237, kInvalidSenderText = 216, kDateOrderText = 236;

    // Opens the dialog on the state's filter: the split flag, the date range and the listed senders.
    explicit CSaveFilterModel(ConversionState& state);

    // The split option is offered for a new PST and for a browsed PST file.
    bool SplitEnabled() const;

    // Adds the text's addresses (";" separates several; parts are not trimmed, empty parts skipped), each
    // in lower case and checked. Returns the parts refused as invalid, for one message box each.
    std::vector<std::string> AddSenders(const std::string& text);

    // "Next" with the two pickers' dates: From is taken from 00:00:00 of its day, To up to 23:59:59 of
    // its day.
    NextResult Next(const OleDate& from, const OleDate& to);

    bool m_bAutoSplit = false;
    bool m_bDateRange = false;
    OleDate m_dtFrom, m_dtTo; // what the pickers show first; the zero date when none was stored
    std::vector<SenderRow> m_arrSenders;

private:
    ConversionState& m_state;
};

} // namespace velquin
