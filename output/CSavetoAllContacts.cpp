// The store and MSG save of an address-book node: its book read by the reader its file type needs and
// written card by card and list by list.
#include "output/CSavetoAll.h"

#include "contacts/CPreviewContact.h"
#include "contacts/ContactTextExport.h"
#include "contacts/OperaAddressBook.h"
#include "profile/CProfileReader.h"

namespace velquin
{

void CSavetoAll::SaveAddressBookFolder(const stParentChildRelationShip& folder, IMessageFolder& output)
{
    SaveOutcome& outcome = m_state.m_outcome.m_saveOutcome;
    const ContactSaveRun run{outcome, [this] { UpdateProgressThrottled(); },
                             [this] { return bool(m_state.m_job.m_bStopProcess); }};
    const std::string book = "address book \"" + folder.strName + "\" (" + folder.strPath + ")";
    const auto report = [&](const AddressBookContents& read)
    {
        if (!read.strError.empty())
            outcome.ItemsFailed(book + ": not read: " + read.strError);
        for (const ContactReadIssue& issue : read.arrIssues)
        {
            // Content that may be missing counts as lost; a repair only says what it did.
            if (issue.bLoss)
                outcome.ItemsFailed(book + ": " + issue.Text(), int64_t(issue.nCount));
            else
                m_frame.AddLogLine("Address book " + folder.strPath + ": " + issue.Text());
        }
    };
    const ContactsReader reader = ContactsReaderFor(m_state, folder.strPath);
    switch (reader)
    {
    case ContactsReader::SqliteDatabase:
    {
        CPreviewContact contacts;
        report(contacts.ReadAddressBookDatabase(folder.strPath));
        contacts.SaveAddressBookContacts(output, run);
        break;
    }
    case ContactsReader::Mork:
    {
        CProfileReader reader(m_state, m_frame);
        report(reader.ParseMorkAddressBook(folder.strPath));
        reader.SaveMorkContacts(output, run);
        break;
    }
    case ContactsReader::TextFile:
    case ContactsReader::OperaHotlist:
    {
        // The node stands for one group or folder of the book: the cards it shows are the ones saved.
        const AddressBookContents read = reader == ContactsReader::TextFile
                                             ? ReadContactTextFile(folder.strPath, folder.strText)
                                             : ReadOperaAddressBookFile(folder.strPath, folder.strText);
        report(read);
        CPreviewContact().SaveContactsAndLists(read.arrCards, {}, output, run);
        break;
    }
    case ContactsReader::None:
        outcome.ItemsUnsupported(book + ": this client's address-book exports are not read yet");
        break;
    }
}

} // namespace velquin
