// The mail clients of the start dialog's list and what each one is to the rest of the program: its list
// text and icon, the client code by which the program names a client (Setting.xml, m_nEmailClient), and
// the way it keeps its mail, which decides the one source class that scans, loads, previews and saves
// it, and the masks and tests of its files, and what sets it apart from the other clients
// of that way (its default folders, its book reader, its folder tree). The chosen client is one value,
// SourceSelection::m_nChosenClient; every question about it is answered here, from its row, so no other
// file asks which client was chosen to decide what to do.
// The list position is not the code: position 2 is Google Takeout, code 18, and positions 3 to 18 are
// codes 2 to 17.
#pragma once

#include "state/FolderTreeModel.h"
#include "state/SourceSelection.h"

#include <optional>
#include <string>
#include <vector>

namespace velquin
{

class ConversionState;

// The client codes.
enum MailClientCode : int
{
    kClientNone = 0, // the prompt "Select Mail Client"
    kClientThunderbird = 1,
    kClientSpicebird = 2,
    kClientPocoMail = 3,
    kClientEudora = 4,
    kClientEntourage = 5,
    kClientAppleMail = 6,
    kClientMulberry = 7,
    kClientSeaMonkey = 8,
    kClientNetscape = 9,
    kClientClawsMail = 10,
    kClientOperaMail = 11,
    kClientMozillaMail = 12,
    kClientEvolution = 13,
    kClientSylpheed = 14,
    kClientCone = 15,
    kClientMutt = 16,
    kClientGnu = 17,
    kClientGoogleTakeout = 18,
};

// How a client keeps its mail. Clients of one kind are scanned, loaded, previewed and saved alike.
enum class MailStoreKind
{
    None,           // no client chosen
    Mbx,            // PocoMail, Eudora, Mulberry: ".mbx" files and ".eml" folders
    MozillaProfile, // Thunderbird, Spicebird, SeaMonkey, Netscape: a profile of mbox files
    Evolution,      // Evolution, Cone, Mutt, Gnu: mbox files without a profile's preferences
    MacMbox,        // Entourage: Mac mbox files
    AppleMail,      // Apple Mail: ".emlx" files, or mbox files in ".mbox" folders
    MessageFiles,   // Claws Mail and Sylpheed: one numbered file per message
    OperaMail,      // Opera Mail and Mozilla Mail: one file per message
    GoogleTakeout,  // a Google Takeout export, or one of its mbox files
};

// The source classes, one per client, and the mailbox engine.
enum class SourceKey
{
    MbxFile,       // Eudora, Mulberry and the plain MBX client
    ProfileReader, // the Thunderbird and Evolution families
    MacMbox,       // Entourage
    MacLiveMail,   // Apple Mail, in the .emlx layout and in the mbox layout
    ClawsMail,     // Claws Mail and Sylpheed
    OperaMail,     // Opera Mail and Mozilla Mail
    GoogleTakeout,
    Engine, // the mailbox engine: no client chosen
};

// Every key once, in the enum's order: the one list the program's source table is made from, with the
// source the maker (scan/MailSources.h) gives for each. A key added to the enum goes here as well; a
// test fails while the maker answers a key the list lacks, which would have no source in the table.
inline constexpr SourceKey kSourceKeys[] = {
    SourceKey::MbxFile,   SourceKey::ProfileReader, SourceKey::MacMbox,       SourceKey::MacLiveMail,
    SourceKey::ClawsMail, SourceKey::OperaMail,     SourceKey::GoogleTakeout, SourceKey::Engine,
};

// What a client's chosen mailbox file must begin with (the file check before a scan), by the one test its
// scan uses (engine/MailFileProbe.h), so that the check never refuses a file the scan would read.
enum class MailboxPrefix
{
    None,             // the client keeps mail in its own folders and message files: a chosen file passes
    FromLine,         // a From_ separator line: the mbox clients, Mac MBOX, Google Takeout
    FromLineOrHeader, // that, or a header field: an MBX client's mailbox may hold one message without one
};

// The names Find File takes as mailbox files.
enum class FindMask
{
    None,
    Mbx,            // "*.MBX"
    Mbox,           // "*.mbox"
    NoExtensionMbox // "*.*", then no '.' in the name and the mbox content test
};

// How a mail node's messages are listed.
enum class MailLister
{
    None,         // a Google Takeout "All mail" file: the Takeout reader lists it by label
    LabelFolder,  // the Evolution family
    Mbox,         // the Thunderbird family and plain MBOX files
    MboxByReader, // the MBX family: every message read through the message-file reader
};

// Which reader an address-book node needs.
enum class ContactsReader
{
    SqliteDatabase, // "abook.sqlite" and its kin
    Mork,           // ".mab"
    TextFile,       // the comma-separated contact export of the MBX clients
    OperaHotlist,   // Opera Mail's ".adr"
    MozillaExport,  // Mozilla Mail's LDIF or tab-separated export, told apart by content
};

// How a profile's preference file registers its calendars and address books.
enum class ProfilePrefs
{
    None,      // the client keeps no registrations there
    Current,   // calendars by key (Thunderbird, SeaMonkey, Netscape)
    Spicebird, // Spicebird's older calendar registrations
};

// How a walked folder's entries become the folder tree.
enum class FolderTreeBuild
{
    Standard,
    Mork,      // Netscape and the Evolution family: Mork address books only, names as they are
    MbxFolder, // Mulberry: a folder named as a mailbox file stands for that file
};

// What sets a client apart from the others of its store kind.
struct ClientTraits
{
    int nFolderTitle = 172;                    // string id of Select Identity's folder chooser title
    std::vector<const char*> homeFolders = {}; // its default mail folders below the home folder, first one
                                               // that exists wins
    bool bHomeFromFolderList = false;          // its default mail folder is the one its settings' folder list
                                               // names (Claws Mail, Sylpheed)
    ContactsReader contacts = ContactsReader::TextFile; // an address book of no known file type
    ProfilePrefs prefs = ProfilePrefs::None;
    const char* strProfileBooks = nullptr; // extension of the profile's two standard books, if any
    bool bOlderCalendarDatabase = false;   // Spicebird's calendar database layout
    FolderTreeBuild tree = FolderTreeBuild::Standard;
    bool bMozillaMailFiles = false; // Mozilla Mail's message files and its folderless book exports
};

struct MailClientEntry
{
    int nPosition;         // place in the dialog's list
    std::string strText;   // list text, as shown: a client's begins with one space, the prompt's not
    int nImage;            // index in the client icon strip; past the strip: no icon
    int nCode;             // the client code
    std::string strFamily; // the family text ("MBOX File", "MBX File"...)
    bool bAddressBooks;    // the client keeps Mork address books (the secondary-client flag)
    MailStoreKind store;   // how the client keeps its mail
    ClientTraits traits;   // what the client does unlike others of its kind
};

// The 19 entries in list order; entry 0 is the prompt "Select Mail Client" (code 0, no client).
const std::vector<MailClientEntry>& MailClientList();

// The code of a list position; -1 outside the list.
int ClientCodeAt(int position);
// The list position of a code; -1 for a code no entry has.
int ClientPositionOfCode(int code);

// No client chosen (-1), the no-client choice, the secondary-client flag and the Apple-Mail-as-mbox
// finding cleared; the client name and family texts emptied.
void ClearClientFlags(ConversionState& state);

// What choosing a list entry does: ClearClientFlags, then the entry's code, name and family. Position 0
// chooses no client (code 0). A position outside the list sets nothing.
void ApplyClientPosition(ConversionState& state, int position);

// What a client code restores (the start dialog's close, with withAddressBooks false) or selects (the
// resume file, with withAddressBooks true): ClearClientFlags, then the entry with that code. Code 0
// chooses no client; a code no entry has sets nothing. Returns false for such a code.
bool ApplyClientCode(ConversionState& state, int code, bool withAddressBooks);

// True when a client is chosen (the no-client choice is not a client).
bool HasClientFamily(const ConversionState& state);

// The code of the chosen client: -1 when none was chosen, kClientNone for the no-client choice.
int ChosenClientCode(const SourceSelection& selection);
// How the chosen client keeps its mail; None when no client is chosen.
MailStoreKind ChosenStoreKind(const SourceSelection& selection);
// The no-client choice ("Select Mail Client") was made.
bool NoClientChosen(const SourceSelection& selection);
// The chosen client keeps Mork address books: the secondary-client flag, set when Eudora, Mulberry,
// SeaMonkey or Netscape is chosen from the list or the resume file (ApplyClientPosition, ApplyClientCode).
bool KeepsMorkAddressBooks(const SourceSelection& selection);
// The scan of the chosen Apple Mail folder found the mbox layout (m_bAppleMailAsMbox).
bool AppleMailInMboxLayout(const SourceSelection& selection);

// --- the source of the chosen client: the row of its store kind -------------------------------------

// The one source class of the chosen client, which answers every job of it: the scan of a chosen folder
// or profile and of each chosen file, the folder loads, the previews, and the save's reading of every
// node; the engine when no client is chosen.
SourceKey ClientSource(const SourceSelection& selection);

// Which engine scan takes each file of a chosen file list; none for the clients whose files are not
// mailbox files (Apple Mail, Claws Mail, Opera and Mozilla Mail).
enum class FileScanCall
{
    Variant,     // the MBX and Evolution families
    Plain,       // the Thunderbird family and Mac MBOX
    GmailLabels, // Google Takeout
};
std::optional<FileScanCall> FileListScanCall(const ConversionState& state);

// --- what else the chosen client's store kind decides ------------------------------------------------

// The tree folders a save walks: the folders below the scan's root (CollectTreeItems), or, with no client
// chosen, the previewed folder alone, as the engine saves it.
std::vector<TreeItem> FoldersToSave(const ConversionState& state, const FolderTreeModel& tree);

// A client is chosen (the no-client choice is not a client).
bool HasClientFamily(const SourceSelection& selection);
// A walked folder shows its folders sorted by name (every kind but Opera and Mozilla Mail, which keep
// the order their folders were found in).
bool SortsScannedFolders(const SourceSelection& selection);
// The scan root is named after the chosen path also when files were chosen (a Takeout export).
bool RootNamedByChosenPath(const SourceSelection& selection);
// The log report's rows of a scan carry the mailbox's size, and its mail count.
bool LogsFileSizes(const SourceSelection& selection);
bool LogsMailCounts(const SourceSelection& selection);
// The file filter of Select File.
const char* SelectFileFilter(const SourceSelection& selection);
// Mail kept one message a file in folders of the client's own: the folder is chosen with Select
// Identity (Select File and Find File are off), and the engine reads each file as a message of its own.
bool KeepsMessageFiles(const SourceSelection& selection);
// The prefix of the chosen client, one table for a single path and for a list; none when no client is
// chosen (nothing passes then).
std::optional<MailboxPrefix> MailboxPrefixFor(const SourceSelection& selection);
FindMask FindFileMask(const SourceSelection& selection);
// The profile reader takes a walked folder's files without an extension as mailboxes when their bytes
// begin with a separator line (the Thunderbird and Evolution families).
bool FindsMailboxesByContent(const SourceSelection& selection);
// How a mail node's messages are listed, before a path of its own decides (MailListerFor).
MailLister ChosenMailLister(const SourceSelection& selection);
// Google Takeout mail: a message row shows the first of its Gmail labels, and a mailbox is read at the
// part of its node path up to its ".mbox" (the rest names a label).
bool HasGmailLabels(const SourceSelection& selection);
// The profile reader saves the calendar and task nodes of the profile's calendar databases (the
// Thunderbird family); the Evolution family shows them, and a save counts them as not supported.
bool SavesCalendarDatabases(const SourceSelection& selection);

// --- what the chosen client's own row decides -------------------------------------------------------

// The title id of the folder chooser of Select Identity and Find File: the kind of files the client keeps
// (167 the MBX clients, 168 Mac MBOX, 169 Apple Mail), for Claws Mail, Sylpheed, Opera Mail and Mozilla
// Mail each its own name (IDS_CHOOSE_CLAWS_FOLDER and the next three), else 172 "Select Source".
int FolderChooserTitleId(const SourceSelection& selection);
// The client's usual mail folders below the home folder, the first one that exists wins; none for a
// client that never ran on this system (Eudora, Apple Mail, Mozilla Mail...).
const std::vector<const char*>& DefaultMailFolders(const SourceSelection& selection);
// The client's mail folder is the one its settings' folder list names (Claws Mail, Sylpheed).
bool FindsMailFolderInSettings(const SourceSelection& selection);
// An address book of no known file type: the start dialog's Mork flag, else the client's own reader.
ContactsReader ChosenContactsReader(const SourceSelection& selection);
ProfilePrefs ChosenProfilePrefs(const SourceSelection& selection);
// The extension of the two standard books ("abook.", "history.") a profile holds; empty for none.
std::string ProfileBookExtension(const SourceSelection& selection);
bool HasOlderCalendarDatabase(const SourceSelection& selection);
FolderTreeBuild ChosenFolderTreeBuild(const SourceSelection& selection);
// Opera-kind mail that is Mozilla Mail's: its message file layout, its book exports without folders.
bool KeepsMozillaMailFiles(const SourceSelection& selection);

} // namespace velquin
