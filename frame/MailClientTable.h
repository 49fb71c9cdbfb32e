// The mail clients of the start dialog's list: their list texts and icons, the client code by which the
// rest of the program names a client (Setting.xml, m_nEmailClient), and the family flags each one sets.
// The list position is not the code: position 2 is Google Takeout, code 18, and positions 3 to 18 are
// codes 2 to 17.
#pragma once

#include "records/ConversionState.h"

#include <string>
#include <vector>

namespace velquin
{

struct MailClientEntry
{
    int nPosition;         // place in the dialog's list
    std::string strText;   // list text, as shown: a client's begins with one space, the prompt's not
    int nImage;            // index in the client icon strip; past the strip: no icon
    int nCode;             // the client code
    std::string strFamily; // the family text ("MBOX File", "MBX File"...)
    bool bAddressBooks;    // the client keeps Mork address books (the secondary-client flag)
};

// The 19 entries in list order; entry 0 is the prompt "Select Mail Client" (code 0, no client).
const std::vector<MailClientEntry>& MailClientList();

// The code of a list position; -1 outside the list.
int ClientCodeAt(int position);
// The list position of a code; -1 for a code no entry has.
int ClientPositionOfCode(int code);

// Every family flag, the no-client flag, the secondary-client flag and the Apple-Mail-as-mbox flag to 0;
// the client name and family texts emptied.
void ClearClientFlags(ConversionState& state);

// What choosing a list entry does: ClearClientFlags, then the entry's flags, name and family. Mozilla Mail
// sets m_bOperaMail beside m_bMozillaMail, since the scan, load and save reach its source only through
// m_bOperaMail. Position 0 sets the no-client flag. A position outside the list sets nothing.
void ApplyClientPosition(ConversionState& state, int position);

// What a client code restores (the start dialog's close, with withAddressBooks false) or selects (the
// resume file, with withAddressBooks true): ClearClientFlags, then the flags of the entry with that code.
// Code 0 sets the no-client flag; a code no entry has sets nothing. Returns false for such a code.
bool ApplyClientCode(ConversionState& state, int code, bool withAddressBooks);

// True when any client family flag is set (the no-client flag is not a family).
bool HasClientFamily(const ConversionState& state);

} // namespace velquin
