// The source of Opera Mail ("*.mbs") and Mozilla Mail ("*.txt") folders: every mail file below the chosen
// folder is one message, and all of them hang under one mail node; the address book ("*.adr", or a
// Mozilla ".txt" file that is no mail) is named by a "Contacts" node. Rows are read by the mailbox engine
// from m_arrMessageFiles, and previewed by the Apple Mail source's preview of message files.
#pragma once

#include "platform/InputFolder.h"
#include "records/ConversionState.h"
#include "records/IFrameServices.h"

#include <atomic>
#include <string>
#include <vector>

namespace velquin
{

// What one scan of an Opera or Mozilla folder finds.
struct OperaMailFiles
{
    std::vector<std::string> arrMail; // every mail file, folders walked in name order
    std::string strAddressBook;       // the last address-book file found; empty when none
};

class COperaMail
{
public:
    COperaMail(ConversionState& state, IFrameServices& frame);
    COperaMail(const COperaMail&) = delete;
    COperaMail& operator=(const COperaMail&) = delete;

    // Finds the mail files and the address book, fills m_arrMessageFiles and builds the two nodes.
    void StartScan(const std::string& path);

    // The mail files and address book below folder. Hidden folders are not entered, and links are
    // neither entered nor read: each link of a searched folder goes to onLink when given. A Mozilla
    // ".txt" file is mail when it starts like a message, and an address book only when it is not taken
    // as mail.
    static OperaMailFiles FindFiles(const std::string& folder, bool mozilla,
                                    const std::atomic<bool>* stop = nullptr,
                                    const LinkPassedOver& onLink = {});
    // 1 when a Mozilla ".txt" file starts like a message (the Claws Mail test); else 0.
    static int IsMailFile(const std::string& path);

    // The name of the mail node: "MozillaMail" or "OperaMail".
    static std::string MailNodeName(bool mozilla);

private:
    // The "Contacts" node of the address book and, nested under it, one node per folder of the book.
    void AddContactNodes(const std::string& book);

    ConversionState& m_state;
    IFrameServices& m_frame;
};

// The text after the last separator of the path; the whole path when it has none; empty when it ends
// in one.
std::string FileNameFromPath(const std::string& path);

} // namespace velquin
