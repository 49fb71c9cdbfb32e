// The fields of a message that a mail row shows, read without decoding any body: header texts, dates
// and the attachment names. A listing reads every message of a mailbox, so this pass only scans part
// headers and boundary lines; it follows the attachment rule written in CdoMessage.h and gives the same
// fields as CdoMessage for the same bytes (the tests compare both on every fixture and corpus message).
#pragma once

#include "platform/OleDate.h"

#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

struct MessageSummary
{
    std::string strTo, strFrom, strCc, strBcc, strSubject;
    std::string strGmailLabels; // the decoded "X-Gmail-Labels" value of the header; empty when none
    OleDate dtSent = OleDate::Invalid();
    OleDate dtReceived = OleDate::Invalid();
    std::vector<std::string> arrAttachmentNames; // one entry per attachment, "" when it names none
};

// Reads the summary of a message held in memory. Never fails: bytes that are no message give a summary
// with empty fields.
MessageSummary SummarizeMessage(std::string_view message);

} // namespace velquin
