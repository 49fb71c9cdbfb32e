// The save's look at a mailbox it is about to cut, held against what the scan saw of it (its state) and,
// when its folder was shown, against the messages the folder listing cut from it. The save reads what the
// scan saw, or names the difference:
//  1. A mailbox that is no regular file now (a pipe or a link put in its place, or gone) is not read:
//     every message the listing showed in it, or the mailbox as one item when it was never listed, is
//     named as not saved, with why.
//  2. A mailbox whose state is the scan's (the same file, size and time) is cut and saved as it is.
//  3. A changed mailbox that was listed: each message of the cut that is the listing's message at the same
//     place and length is saved, as is every message that lies after the listed end (mail added since);
//     each listed message the cut does not give whole is named where it was, and what the cut gives in
//     its place is not saved, so that nothing cut short is saved as if it were whole. (When the file was
//     only cut short, a listed message that still lies whole before the cut is saved as it was listed,
//     without what is left of the next one's From_ line after it.)
//  4. A changed mailbox that was never listed: the messages before its present end are saved; when it is
//     shorter than the scan saw, the message that runs to its new end may have been cut and is named, and
//     the bytes the scan saw after that end are named as lost (how many messages they held was not
//     counted).
#pragma once

#include "output/MessageToSave.h"
#include "records/ScannedInputs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

class MailboxSinceScan
{
public:
    enum class Verdict
    {
        Cut,       // cut it, taking each message through Take
        NoMailbox, // nothing to cut: the scan took no mailbox at this path and there is no file there
        Lost,      // not read (1 above): LostText and LostItems name it
    };

    // followLink: the path is the user's own chosen file, taken as it is.
    MailboxSinceScan(const ScannedInputs& inputs, const std::string& path, bool followLink);

    Verdict Decision() const { return m_verdict; }
    // Lost: the outcome's line (the path and why) and the messages it stands for.
    const std::string& LostText() const { return m_strLost; }
    int64_t LostItems() const;

    // Decides one message of the cut (in file order): true to hand it to the save as it is, or marked with
    // why it cannot be saved (its strUnreadable), so that the save names it in its turn; false to leave it
    // out, when it lies where listed messages are named by Missing (3 above).
    bool Take(MessageToSave& extent);
    // What the listing or the scan saw that the cut did not give, as messages that cannot be read (each
    // naming where it was and why), in file order. Called once the cut has run to its end.
    std::vector<MessageToSave> Missing();

private:
    bool Listed() const { return m_pListed != nullptr; }

    std::string m_strPath;
    Verdict m_verdict = Verdict::Cut;
    std::string m_strLost;
    bool m_bChanged = false; // the mailbox is not as the scan (or the listing) saw it
    InputFileState m_now;    // as the save found it
    const InputFileState* m_pScanned = nullptr;
    const ListedMailbox* m_pListed = nullptr;
    std::vector<bool> m_arrListedGiven; // each listed message the cut gave whole, or named in its place
    size_t m_nNextListed = 0;           // the first listed message not yet passed by the cut
};

} // namespace velquin
