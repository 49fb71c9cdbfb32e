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

std::optional<SourceKey> FolderScanSource(const ConversionState& state)
{
    switch (ChosenStoreKind(state.m_selection))
    {
    case MailStoreKind::Mbx:
        return SourceKey::MbxFile;
    case MailStoreKind::MozillaProfile:
    case MailStoreKind::Evolution:
        return SourceKey::ProfileReader;
    case MailStoreKind::MacMbox:
        return SourceKey::MacMbox;
    case MailStoreKind::AppleMail:
        return SourceKey::MacLiveMail;
    case MailStoreKind::MessageFiles:
        return SourceKey::ClawsMail;
    case MailStoreKind::OperaMail:
        return SourceKey::OperaMail;
    case MailStoreKind::GoogleTakeout:
        return SourceKey::GoogleTakeout;
    case MailStoreKind::None:
        break;
    }
    return std::nullopt;
}

std::optional<FileScanCall> FileListScanCall(const ConversionState& state)
{
    switch (ChosenStoreKind(state.m_selection))
    {
    case MailStoreKind::Mbx:
    case MailStoreKind::Evolution:
        return FileScanCall::Variant;
    case MailStoreKind::MozillaProfile:
    case MailStoreKind::MacMbox:
        return FileScanCall::Plain;
    case MailStoreKind::GoogleTakeout:
        return FileScanCall::GmailLabels;
    default:
        return std::nullopt;
    }
}

SourceKey FolderLoadSource(const ConversionState& state)
{
    switch (ChosenStoreKind(state.m_selection))
    {
    case MailStoreKind::AppleMail:
        return state.m_selection.m_bAppleMailAsMbox ? SourceKey::MacMbox : SourceKey::MacLiveMail;
    case MailStoreKind::OperaMail:
        // Opera and Mozilla mail is message files the engine lists itself; their address books are read
        // by the address-book readers of the profile reader.
        return state.m_scan.m_pSelectedFolder && state.m_scan.m_pSelectedFolder->nKind == kFolderContacts
                   ? SourceKey::ProfileReader
                   : SourceKey::Engine;
    case MailStoreKind::MessageFiles:
        return SourceKey::ClawsMail;
    // The MBX clients' folders are loaded by the profile reader, which knows their layouts.
    case MailStoreKind::MozillaProfile:
    case MailStoreKind::Mbx:
    case MailStoreKind::Evolution:
        return SourceKey::ProfileReader;
    case MailStoreKind::MacMbox:
        return SourceKey::MacMbox;
    case MailStoreKind::GoogleTakeout:
        return SourceKey::GoogleTakeout;
    case MailStoreKind::None:
        break;
    }
    return SourceKey::Engine;
}

SourceKey PreviewSource(const ConversionState& state)
{
    switch (ChosenStoreKind(state.m_selection))
    {
    case MailStoreKind::AppleMail:
        return state.m_selection.m_bAppleMailAsMbox ? SourceKey::Engine : SourceKey::MacLiveMail;
    // Opera and Mozilla messages are previewed the Apple Mail way: one message file each.
    case MailStoreKind::OperaMail:
        return SourceKey::MacLiveMail;
    case MailStoreKind::MessageFiles:
        return SourceKey::ClawsMail;
    default:
        return SourceKey::Engine;
    }
}

std::optional<SourceKey> ItemSaveSource(const SourceSelection& selection)
{
    switch (ChosenStoreKind(selection))
    {
    case MailStoreKind::MozillaProfile:
        return SourceKey::ProfileReader;
    case MailStoreKind::GoogleTakeout:
        return SourceKey::GoogleTakeout;
    default:
        return std::nullopt;
    }
}

MailFolderLayout SaveMailFolderLayout(const SourceSelection& selection)
{
    switch (ChosenStoreKind(selection))
    {
    // Mulberry's folders are the same as the other MBX clients': ".eml" folders, and mailbox files that
    // may start without a separator line.
    case MailStoreKind::Mbx:
    case MailStoreKind::Evolution:
        return MailFolderLayout::MbxFolder;
    case MailStoreKind::MessageFiles:
        return MailFolderLayout::MessageFiles;
    case MailStoreKind::AppleMail:
        return selection.m_bAppleMailAsMbox ? MailFolderLayout::AppleMbox : MailFolderLayout::Emlx;
    case MailStoreKind::OperaMail:
        return MailFolderLayout::OperaFiles;
    case MailStoreKind::GoogleTakeout:
        return MailFolderLayout::Takeout;
    default:
        return MailFolderLayout::Mbox;
    }
}

} // namespace velquin
