// The source of Opera Mail ("*.mbs") and Mozilla Mail ("*.txt") folders: every mail file below the chosen
// folder is one message, and all of them hang under one mail node; the address books (Opera's hotlist
// "*.adr", Mozilla's LDIF and tab-separated exports) are named by a "Contacts" node, or, when there are
// several, by one node each below it. Rows are read by the mailbox engine from m_arrMessageFiles and
// previewed as message files, as Apple Mail's are (PreviewMessageFile); an address book is loaded by the
// book readers (contacts/AddressBookNode.h). It works on the narrow handles (state/ReaderHandles.h) and
// the engine it is handed, never on the whole conversion state.
#pragma once

#include "contacts/AddressBookNode.h"
#include "platform/InputFolder.h"
#include "state/ReaderHandles.h"

#include <atomic>
#include <string>
#include <vector>

namespace velquin
{

class CMailboxEngine;

// What one scan of an Opera or Mozilla folder finds.
struct OperaMailFiles
{
    std::vector<std::string> arrMail;         // every mail file, folders walked in name order
    std::vector<MessageFile> arrTaken;        // arrMail as the test of mail found each (MessageFileOf)
    std::vector<std::string> arrAddressBooks; // every address book, in the same order
    // Every file named as mail or as a book export that is neither, or could not be read (the one test of
    // mail is engine/MailFileProbe.h), every folder that could not be listed and every pipe, socket or
    // device met; the scan names them.
    std::vector<PassedOverInput> arrPassedOver;
};

// The client's address books are read for a save by the book readers (AddressBookSource).
class COperaMail : public AddressBookSource
{
public:
    // The scan's, the load's and the preview's sections; the engine reads the rows and the preview.
    COperaMail(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine);
    COperaMail(const COperaMail&) = delete;
    COperaMail& operator=(const COperaMail&) = delete;

    // Finds the mail files and the address book, fills m_arrMessageFiles and builds the two nodes.
    void StartScan(const std::string& path) override;
    // The messages of a mail node as the save reads them: the mail files FindFiles finds below it.
    NodeMails ListNodeMails(const stParentChildRelationShip& node, const std::string& name,
                            const std::atomic<bool>* stop) const override;
    // The selected node's items: an address book's cards through the book readers, the mail node's rows
    // through the engine, from the files the scan found.
    void LoadFolderItems(TreeItem folder) override;
    // The previewed row's message file.
    void PreviewMessage() override;

    // The mail files and address books below folder. Hidden folders are not entered, and links are
    // neither entered nor read: each link of a searched folder goes to onLink when given. Every book is
    // told by its content: an Opera ".adr" hotlist is one when it holds contacts (or is named
    // "contacts.adr"), not the bookmarks and notes hotlists beside it; a Mozilla export is one when
    // DetectMozillaBookFile says so. An Opera ".mbs" file, and a Mozilla ".txt" file that is no book, is
    // mail when it is by the one test, whatever its size, or holds no bytes (an empty message); else it
    // is passed over. Opera keeps its book one level above its mail folder: when none lies below the
    // folder, the "contacts.adr" beside it is taken (when it is a file, not a link).
    static OperaMailFiles FindFiles(const std::string& folder, bool mozilla,
                                    const std::atomic<bool>* stop = nullptr,
                                    const LinkPassedOver& onLink = {});
    // True when an Opera hotlist file is an address book (see FindFiles).
    static bool IsOperaAddressBook(const std::string& path);

    // The name of the mail node: "MozillaMail" or "OperaMail".
    static std::string MailNodeName(bool mozilla);

private:
    // The "Contacts" node: of the one book, or over one node per book when there are several.
    void AddContactNodes(const std::vector<std::string>& books);
    // The node of one book under parent and, for an Opera hotlist, one node per folder of the book
    // nested under it.
    void AddBookNodes(const std::string& book, const std::string& name, TreeItem parent);

    ReaderHandles m_reader;
    BrowseSections m_browse;
    CMailboxEngine& m_engine;
};

// The text after the last separator of the path; the whole path when it has none; empty when it ends
// in one.
std::string FileNameFromPath(const std::string& path);

} // namespace velquin
