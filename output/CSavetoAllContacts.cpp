// The store and MSG save of an address-book node: its book read by the reader its file type needs and
// written card by card and list by list.
#include "output/CSavetoAll.h"

#include "contacts/CPreviewContact.h"
#include "contacts/ContactTextExport.h"
#include "contacts/MozillaAddressBook.h"
#include "contacts/OperaAddressBook.h"
#include "profile/CProfileReader.h"

namespace velquin
{

void CSavetoAll::SaveAddressBookFolder(const stParentChildRelationShip& folder, IMessageFolder& output)
{
    // A node that only holds other books (several books of one folder) has no book of its own.
    if (folder.nEmpty != 0 && folder.strPath.empty())
        return;
    SaveOutcome& outcome = m_state.m_outcome.m_saveOutcome;
    ContactSaveRun run{outcome, [this] { UpdateProgressThrottled(); },
                       [this] { return bool(m_state.m_job.m_bStopProcess); }};
    const std::string book = "address book \"" + folder.strName + "\" (" + folder.strPath + ")";
    const auto report = [&](const AddressBookContents& read)
    {
        ReportBookReading(read, book, run,
                          [&](const std::string& text)
                          { m_frame.AddLogWarning("Address book " + folder.strPath + ": " + text); });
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
    case ContactsReader::MozillaExport:
    {
        // An LDIF export also holds the book's mailing lists: they follow its cards into the folder.
        const AddressBookContents read = ReadMozillaAddressBookFile(folder.strPath);
        report(read);
        CPreviewContact().SaveContactsAndLists(read.arrCards, read.arrLists, output, run);
        break;
    }
    }
}

} // namespace velquin
