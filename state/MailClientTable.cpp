// The mail client table.
#include "state/MailClientTable.h"

#include "res/StringTable.h"
#include "state/ConversionState.h"

namespace velquin
{
namespace
{

const MailClientEntry* EntryOfCode(int code)
{
    for (const MailClientEntry& entry : MailClientList())
        if (entry.nCode == code)
            return &entry;
    return nullptr;
}

void SetCode(ConversionState& state, const MailClientEntry& entry, bool withAddressBooks)
{
    state.m_selection.m_nChosenClient = entry.nCode;
    if (withAddressBooks && entry.bAddressBooks)
        state.m_selection.m_bSecondaryClient = 1;
    state.m_selection.m_strClientName = entry.strFamily;
    state.m_selection.m_strClientFamily = entry.strFamily;
}

} // namespace

const std::vector<MailClientEntry>& MailClientList()
{
    using K = MailStoreKind;
    using C = ContactsReader;
    using T = FolderTreeBuild;
    // What sets a client apart from the others of its kind. Clients that never ran on this system
    // (Eudora, PocoMail, Entourage, Apple Mail, Mozilla Mail...) have no default mail folders.
    static const ClientTraits kThunderbird = {.homeFolders = {".thunderbird", ".mozilla-thunderbird"},
                                              .contacts = C::SqliteDatabase,
                                              .prefs = ProfilePrefs::Current,
                                              .strProfileBooks = "sqlite"};
    static const ClientTraits kSpicebird = {.homeFolders = {".spicebird"},
                                            .contacts = C::Mork,
                                            .prefs = ProfilePrefs::Spicebird,
                                            .strProfileBooks = "mab",
                                            .bOlderCalendarDatabase = true};
    static const ClientTraits kSeaMonkey = {
        .homeFolders = {".mozilla/seamonkey"}, .prefs = ProfilePrefs::Current, .strProfileBooks = "mab"};
    static const ClientTraits kNetscape = {
        .homeFolders = {".netscape"}, .prefs = ProfilePrefs::Current, .tree = T::Mork};
    static const ClientTraits kMbx = {.nFolderTitle = 167};
    static const ClientTraits kMulberry = {.nFolderTitle = 167, .tree = T::MbxFolder};
    static const ClientTraits kClaws = {.nFolderTitle = IDS_CHOOSE_CLAWS_FOLDER, .bHomeFromFolderList = true};
    static const ClientTraits kSylpheed = {.nFolderTitle = IDS_CHOOSE_SYLPHEED_FOLDER,
                                           .bHomeFromFolderList = true};
    static const ClientTraits kOpera = {
        .nFolderTitle = IDS_CHOOSE_OPERA_FOLDER, .homeFolders = {".opera/mail"}, .contacts = C::OperaHotlist};
    static const ClientTraits kMozilla = {
        .nFolderTitle = IDS_CHOOSE_MOZILLA_FOLDER, .contacts = C::MozillaExport, .bMozillaMailFiles = true};
    static const ClientTraits kEvolution = {.homeFolders = {".local/share/evolution/mail"}, .tree = T::Mork};
    static const ClientTraits kMailFolder = {.homeFolders = {"Mail"}, .tree = T::Mork};
    static const std::vector<MailClientEntry> kList = {
        {0, "Select Mail Client", 20, kClientNone, "", false, K::None, {}},
        {1, " Thunderbird", 6, kClientThunderbird, "MBOX File", false, K::MozillaProfile, kThunderbird},
        {2, " GoogleTakeout", 17, kClientGoogleTakeout, "GoogleTakeOut", false, K::GoogleTakeout, {}},
        {3, " Spicebird", 0, kClientSpicebird, "MBOX File", false, K::MozillaProfile, kSpicebird},
        {4, " PocoMail", 7, kClientPocoMail, "MBX File", false, K::Mbx, kMbx},
        {5, " Eudora", 2, kClientEudora, "MBX File", true, K::Mbx, kMbx},
        {6, " Entourage", 12, kClientEntourage, "MacMBOX", false, K::MacMbox, {.nFolderTitle = 168}},
        {7, " AppleMail", 5, kClientAppleMail, "MacLiveMail", false, K::AppleMail, {.nFolderTitle = 169}},
        {8, " Mulberry", 8, kClientMulberry, "MBX File", true, K::Mbx, kMulberry},
        {9, " SeaMonkey", 13, kClientSeaMonkey, "MBOX File", true, K::MozillaProfile, kSeaMonkey},
        {10, " Netscape", 10, kClientNetscape, "MBOX File", true, K::MozillaProfile, kNetscape},
        {11, " ClawsMail", 1, kClientClawsMail, "ClawsMail", false, K::MessageFiles, kClaws},
        {12, " OperaMail", 11, kClientOperaMail, "OperaMail", false, K::OperaMail, kOpera},
        {13, " MozillaMail", 14, kClientMozillaMail, "MozillaMail", false, K::OperaMail, kMozilla},
        {14, " Evolution", 3, kClientEvolution, "Evolution", false, K::Evolution, kEvolution},
        {15, " Sylpheed", 15, kClientSylpheed, "ClawsMail", false, K::MessageFiles, kSylpheed},
        {16, " Cone", 16, kClientCone, "Cone", false, K::Evolution, kMailFolder},
        {17, " Mutt", 9, kClientMutt, "Mutt", false, K::Evolution, kMailFolder},
        {18, " Gnu", 4, kClientGnu, "Gnu", false, K::Evolution, kMailFolder},
    };
    return kList;
}

int ClientCodeAt(int position)
{
    const auto& list = MailClientList();
    return position >= 0 && position < static_cast<int>(list.size()) ? list[position].nCode : -1;
}

int ClientPositionOfCode(int code)
{
    const MailClientEntry* entry = EntryOfCode(code);
    return entry ? entry->nPosition : -1;
}

void ClearClientFlags(ConversionState& state)
{
    state.m_selection.m_nChosenClient = -1;
    state.m_selection.m_bSecondaryClient = 0;
    state.m_selection.m_bAppleMailAsMbox = 0;
    state.m_selection.m_strClientName.clear();
    state.m_selection.m_strClientFamily.clear();
}

void ApplyClientPosition(ConversionState& state, int position)
{
    const auto& list = MailClientList();
    if (position < 0 || position >= static_cast<int>(list.size()))
        return;
    ClearClientFlags(state);
    SetCode(state, list[position], true);
}

bool ApplyClientCode(ConversionState& state, int code, bool withAddressBooks)
{
    const MailClientEntry* entry = EntryOfCode(code);
    ClearClientFlags(state);
    if (!entry)
        return false;
    SetCode(state, *entry, withAddressBooks);
    return true;
}

bool HasClientFamily(const ConversionState& state)
{
    return HasClientFamily(state.m_selection);
}

int ChosenClientCode(const SourceSelection& selection)
{
    return selection.m_nChosenClient;
}

MailStoreKind ChosenStoreKind(const SourceSelection& selection)
{
    const MailClientEntry* entry = EntryOfCode(selection.m_nChosenClient);
    return entry ? entry->store : MailStoreKind::None;
}

bool NoClientChosen(const SourceSelection& selection)
{
    return selection.m_nChosenClient == kClientNone;
}

bool KeepsMorkAddressBooks(const SourceSelection& selection)
{
    return selection.m_bSecondaryClient;
}

bool AppleMailInMboxLayout(const SourceSelection& selection)
{
    // Only the scan of an Apple Mail folder finds the layout, and choosing a client clears it.
    return selection.m_bAppleMailAsMbox;
}

namespace
{

// What a way of keeping mail decides beyond its sources: how its scan is shown and logged, how its
// files are picked, found and tested, how its messages are listed and repaired.
struct StoreKindTraits
{
    bool bSortedFolders = true;               // a walked folder shows its folders sorted by name
    bool bRootNamedByChosenPath = false;      // also when files were chosen
    bool bLogFileSizes = true;                // the log report's scan rows
    bool bLogMailCounts = false;              // the same rows
    const char* strPickFilter = "*.*|*.*";    // Select File's filter
    bool bMessageFiles = false;               // one file a message, in folders of the client's own
    std::optional<MailboxPrefix> prefix = {}; // of a chosen mailbox file; none: nothing passes
    FindMask findMask = FindMask::None;       // Find File's names
    bool bMailboxesByContent = false;         // the profile walk's extensionless mailbox files
    MailLister lister = MailLister::Mbox;     // a mail node's messages
    bool bGmailLabels = false;                // labelled mailboxes, read at their ".mbox" path
    bool bSavesCalendarDatabases = false;     // the source saves the calendar database's nodes
};

// What each way of keeping mail takes: the one source class that answers every job of its clients (the
// scan, the chosen files, the folder loads, the previews and the save), the engine scan of its chosen
// files, and its traits. Adding a client of a known kind is a row of MailClientList; a new kind is a row
// here.
struct StoreKindRow
{
    MailStoreKind kind;
    SourceKey source;
    std::optional<FileScanCall> fileList; // the engine scan of each file of a chosen file list
    StoreKindTraits traits;
};

using K = MailStoreKind;
using S = SourceKey;
using P = MailboxPrefix;
constexpr auto kNone = std::nullopt;

constexpr const char* kMbxFilter = "MBX Files (*.MBX)|*.MBX;*.mbx";
constexpr const char* kMboxFilter = "MBOX Files (*.mbox)|*.mbox";
constexpr const char* kEmlxFilter = "EMLX Files (*.emlx)|*.emlx";

constexpr StoreKindTraits kNoClientTraits = {.bSortedFolders = false};
constexpr StoreKindTraits kMbxTraits = {.strPickFilter = kMbxFilter,
                                        .prefix = P::FromLineOrHeader,
                                        .findMask = FindMask::Mbx,
                                        .lister = MailLister::MboxByReader};
constexpr StoreKindTraits kMozillaTraits = {.prefix = P::FromLine,
                                            .findMask = FindMask::NoExtensionMbox,
                                            .bMailboxesByContent = true,
                                            .bSavesCalendarDatabases = true};
constexpr StoreKindTraits kEvolutionTraits = {.prefix = P::FromLine,
                                              .findMask = FindMask::NoExtensionMbox,
                                              .bMailboxesByContent = true,
                                              .lister = MailLister::LabelFolder};
constexpr StoreKindTraits kMacMboxTraits = {
    .strPickFilter = kMboxFilter, .prefix = P::FromLine, .findMask = FindMask::Mbox};
// Apple Mail, Claws Mail, Opera and Mozilla files have no separator line to test.
constexpr StoreKindTraits kAppleMailTraits = {.bLogFileSizes = false,
                                              .bLogMailCounts = true,
                                              .strPickFilter = kEmlxFilter,
                                              .bMessageFiles = true,
                                              .prefix = P::None};
constexpr StoreKindTraits kMessageFileTraits = {
    .strPickFilter = kEmlxFilter, .bMessageFiles = true, .prefix = P::None};
// Opera and Mozilla Mail's folders keep the order they were found in.
constexpr StoreKindTraits kOperaTraits = {.bSortedFolders = false,
                                          .bLogMailCounts = true,
                                          .strPickFilter = kEmlxFilter,
                                          .bMessageFiles = true,
                                          .prefix = P::None};
constexpr StoreKindTraits kTakeoutTraits = {.bRootNamedByChosenPath = true,
                                            .strPickFilter = kMboxFilter,
                                            .prefix = P::FromLine,
                                            .findMask = FindMask::Mbox,
                                            .bGmailLabels = true};

const StoreKindRow kStoreKinds[] = {
    {K::None, S::Engine, kNone, kNoClientTraits},
    // Mulberry's folders are the other MBX clients': ".eml" folders, and mailbox files that may start
    // without a separator line.
    {K::Mbx, S::MbxFile, FileScanCall::Variant, kMbxTraits},
    {K::MozillaProfile, S::ProfileReader, FileScanCall::Plain, kMozillaTraits},
    {K::Evolution, S::ProfileReader, FileScanCall::Variant, kEvolutionTraits},
    {K::MacMbox, S::MacMbox, FileScanCall::Plain, kMacMboxTraits},
    // Also an Apple Mail folder whose scan found mbox files (AppleMailInMboxLayout).
    {K::AppleMail, S::MacLiveMail, kNone, kAppleMailTraits},
    {K::MessageFiles, S::ClawsMail, kNone, kMessageFileTraits},
    {K::OperaMail, S::OperaMail, kNone, kOperaTraits},
    {K::GoogleTakeout, S::GoogleTakeout, FileScanCall::GmailLabels, kTakeoutTraits},
};

const StoreKindRow& RowOf(const SourceSelection& selection)
{
    const MailStoreKind kind = ChosenStoreKind(selection);
    for (const StoreKindRow& row : kStoreKinds)
        if (row.kind == kind)
            return row;
    return kStoreKinds[0];
}

const StoreKindTraits& TraitsOf(const SourceSelection& selection)
{
    return RowOf(selection).traits;
}

const ClientTraits& ClientTraitsOf(const SourceSelection& selection)
{
    static const ClientTraits kNoClient;
    const MailClientEntry* entry = EntryOfCode(selection.m_nChosenClient);
    return entry ? entry->traits : kNoClient;
}

} // namespace

SourceKey ClientSource(const SourceSelection& selection)
{
    return RowOf(selection).source;
}

std::optional<FileScanCall> FileListScanCall(const ConversionState& state)
{
    return RowOf(state.m_selection).fileList;
}

bool HasClientFamily(const SourceSelection& selection)
{
    return ChosenStoreKind(selection) != MailStoreKind::None;
}

std::vector<TreeItem> FoldersToSave(const ConversionState& state, const FolderTreeModel& tree)
{
    std::vector<TreeItem> folders;
    if (HasClientFamily(state.m_selection))
        tree.CollectTreeItems(state.m_scan.m_hScanRootItem, folders);
    else if (state.m_scan.m_hPreviewFolderItem != 0)
        folders.push_back(state.m_scan.m_hPreviewFolderItem);
    return folders;
}

bool SortsScannedFolders(const SourceSelection& selection)
{
    return TraitsOf(selection).bSortedFolders;
}

bool RootNamedByChosenPath(const SourceSelection& selection)
{
    return TraitsOf(selection).bRootNamedByChosenPath;
}

bool LogsFileSizes(const SourceSelection& selection)
{
    return TraitsOf(selection).bLogFileSizes;
}

bool LogsMailCounts(const SourceSelection& selection)
{
    return TraitsOf(selection).bLogMailCounts;
}

const char* SelectFileFilter(const SourceSelection& selection)
{
    return TraitsOf(selection).strPickFilter;
}

bool KeepsMessageFiles(const SourceSelection& selection)
{
    return TraitsOf(selection).bMessageFiles;
}

std::optional<MailboxPrefix> MailboxPrefixFor(const SourceSelection& selection)
{
    return TraitsOf(selection).prefix;
}

FindMask FindFileMask(const SourceSelection& selection)
{
    return TraitsOf(selection).findMask;
}

bool FindsMailboxesByContent(const SourceSelection& selection)
{
    return TraitsOf(selection).bMailboxesByContent;
}

MailLister ChosenMailLister(const SourceSelection& selection)
{
    return TraitsOf(selection).lister;
}

bool HasGmailLabels(const SourceSelection& selection)
{
    return TraitsOf(selection).bGmailLabels;
}

bool SavesCalendarDatabases(const SourceSelection& selection)
{
    return TraitsOf(selection).bSavesCalendarDatabases;
}

int FolderChooserTitleId(const SourceSelection& selection)
{
    return ClientTraitsOf(selection).nFolderTitle;
}

const std::vector<const char*>& DefaultMailFolders(const SourceSelection& selection)
{
    return ClientTraitsOf(selection).homeFolders;
}

bool FindsMailFolderInSettings(const SourceSelection& selection)
{
    return ClientTraitsOf(selection).bHomeFromFolderList;
}

ContactsReader ChosenContactsReader(const SourceSelection& selection)
{
    // The flag comes only with a client whose own reader is the text export (bAddressBooks): Eudora and
    // Mulberry, SeaMonkey and Netscape chosen in the start dialog keep Mork books.
    if (KeepsMorkAddressBooks(selection))
        return ContactsReader::Mork;
    return ClientTraitsOf(selection).contacts;
}

ProfilePrefs ChosenProfilePrefs(const SourceSelection& selection)
{
    return ClientTraitsOf(selection).prefs;
}

std::string ProfileBookExtension(const SourceSelection& selection)
{
    const char* extension = ClientTraitsOf(selection).strProfileBooks;
    return extension ? extension : std::string();
}

bool HasOlderCalendarDatabase(const SourceSelection& selection)
{
    return ClientTraitsOf(selection).bOlderCalendarDatabase;
}

FolderTreeBuild ChosenFolderTreeBuild(const SourceSelection& selection)
{
    return ClientTraitsOf(selection).tree;
}

bool KeepsMozillaMailFiles(const SourceSelection& selection)
{
    return ClientTraitsOf(selection).bMozillaMailFiles;
}

} // namespace velquin
