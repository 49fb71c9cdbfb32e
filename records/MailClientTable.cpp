// The mail client table.
#include "records/MailClientTable.h"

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
    static const std::vector<MailClientEntry> kList = {
        {0, "Select Mail Client", 20, kClientNone, "", false, K::None},
        {1, " Thunderbird", 6, kClientThunderbird, "MBOX File", false, K::MozillaProfile},
        {2, " GoogleTakeout", 17, kClientGoogleTakeout, "GoogleTakeOut", false, K::GoogleTakeout},
        {3, " Spicebird", 0, kClientSpicebird, "MBOX File", false, K::MozillaProfile},
        {4, " PocoMail", 7, kClientPocoMail, "MBX File", false, K::Mbx},
        {5, " Eudora", 2, kClientEudora, "MBX File", true, K::Mbx},
        {6, " Entourage", 12, kClientEntourage, "MacMBOX", false, K::MacMbox},
        {7, " AppleMail", 5, kClientAppleMail, "MacLiveMail", false, K::AppleMail},
        {8, " Mulberry", 8, kClientMulberry, "MBX File", true, K::Mbx},
        {9, " SeaMonkey", 13, kClientSeaMonkey, "MBOX File", true, K::MozillaProfile},
        {10, " Netscape", 10, kClientNetscape, "MBOX File", true, K::MozillaProfile},
        {11, " ClawsMail", 1, kClientClawsMail, "ClawsMail", false, K::MessageFiles},
        {12, " OperaMail", 11, kClientOperaMail, "OperaMail", false, K::OperaMail},
        {13, " MozillaMail", 14, kClientMozillaMail, "MozillaMail", false, K::OperaMail},
        {14, " Evolution", 3, kClientEvolution, "Evolution", false, K::Evolution},
        {15, " Sylpheed", 15, kClientSylpheed, "ClawsMail", false, K::MessageFiles},
        {16, " Cone", 16, kClientCone, "Cone", false, K::Evolution},
        {17, " Mutt", 9, kClientMutt, "Mutt", false, K::Evolution},
        {18, " Gnu", 4, kClientGnu, "Gnu", false, K::Evolution},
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
    return ChosenStoreKind(state.m_selection) != MailStoreKind::None;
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

bool AppleMailInMboxLayout(const SourceSelection& selection)
{
    // Only the scan of an Apple Mail folder finds the layout, and choosing a client clears it.
    return selection.m_bAppleMailAsMbox;
}

namespace
{

// What each way of keeping mail takes: the sources of its scan, its file lists, its folder loads, its
// previews and its item saves, and how the save collects a mail folder's messages. Adding a client of a
// known kind is a row of MailClientList; a new kind is a row here.
struct StoreKindRow
{
    MailStoreKind kind;
    std::optional<SourceKey> scan;        // of a chosen folder or profile
    std::optional<FileScanCall> fileList; // the engine scan of each file of a chosen file list
    SourceKey load;                       // the items of a folder
    SourceKey preview;                    // one item
    std::optional<SourceKey> itemSave;    // the calendar, address-book and task nodes
    MailFolderLayout layout;              // the save's collector of a mail folder
};

using K = MailStoreKind;
using S = SourceKey;
using L = MailFolderLayout;
constexpr auto kNone = std::nullopt;

const StoreKindRow kStoreKinds[] = {
    {K::None, kNone, kNone, S::Engine, S::Engine, kNone, L::Mbox},
    // The MBX clients' folders are loaded by the profile reader, which knows their layouts; Mulberry's
    // folders are the other MBX clients': ".eml" folders, and mailbox files that may start without a
    // separator line.
    {K::Mbx, S::MbxFile, FileScanCall::Variant, S::ProfileReader, S::Engine, kNone, L::MbxFolder},
    {K::MozillaProfile, S::ProfileReader, FileScanCall::Plain, S::ProfileReader, S::Engine, S::ProfileReader,
     L::Mbox},
    {K::Evolution, S::ProfileReader, FileScanCall::Variant, S::ProfileReader, S::Engine, kNone, L::MbxFolder},
    {K::MacMbox, S::MacMbox, FileScanCall::Plain, S::MacMbox, S::Engine, kNone, L::Mbox},
    {K::AppleMail, S::MacLiveMail, kNone, S::MacLiveMail, S::MacLiveMail, kNone, L::Emlx},
    {K::MessageFiles, S::ClawsMail, kNone, S::ClawsMail, S::ClawsMail, kNone, L::MessageFiles},
    // Opera and Mozilla mail is message files the engine lists itself, previewed the Apple Mail way (one
    // message file each); their address books are loaded by the profile reader (FolderLoadSource).
    {K::OperaMail, S::OperaMail, kNone, S::Engine, S::MacLiveMail, kNone, L::OperaFiles},
    {K::GoogleTakeout, S::GoogleTakeout, FileScanCall::GmailLabels, S::GoogleTakeout, S::Engine,
     S::GoogleTakeout, L::Takeout},
};

// An Apple Mail folder whose scan found mbox files ("AppleMailInMboxLayout") is read as Mac mbox.
const StoreKindRow kAppleMailAsMbox = {K::AppleMail, S::MacLiveMail, kNone,       S::MacMbox,
                                       S::Engine,    kNone,          L::AppleMbox};

const StoreKindRow& RowOf(const SourceSelection& selection)
{
    const MailStoreKind kind = ChosenStoreKind(selection);
    if (kind == K::AppleMail && selection.m_bAppleMailAsMbox)
        return kAppleMailAsMbox;
    for (const StoreKindRow& row : kStoreKinds)
        if (row.kind == kind)
            return row;
    return kStoreKinds[0];
}

} // namespace

std::optional<SourceKey> FolderScanSource(const ConversionState& state)
{
    return RowOf(state.m_selection).scan;
}

std::optional<FileScanCall> FileListScanCall(const ConversionState& state)
{
    return RowOf(state.m_selection).fileList;
}

SourceKey FolderLoadSource(const ConversionState& state)
{
    const StoreKindRow& row = RowOf(state.m_selection);
    if (row.kind == K::OperaMail && state.m_scan.m_pSelectedFolder &&
        state.m_scan.m_pSelectedFolder->nKind == kFolderContacts)
        return S::ProfileReader;
    return row.load;
}

SourceKey PreviewSource(const ConversionState& state)
{
    return RowOf(state.m_selection).preview;
}

std::optional<SourceKey> ItemSaveSource(const SourceSelection& selection)
{
    return RowOf(selection).itemSave;
}

MailFolderLayout SaveMailFolderLayout(const SourceSelection& selection)
{
    return RowOf(selection).layout;
}

} // namespace velquin
