// The mail client table.
#include "frame/MailClientTable.h"

namespace velquin
{
namespace
{

using Flag = bool SourceSelection::*;

struct FlagRow
{
    int code;
    Flag flags[2];
};

// The family flags of each code; the secondary-client flag is the entry's bAddressBooks.
const FlagRow kFlags[] = {
    {1, {&SourceSelection::m_bThunderbird, nullptr}},
    {2, {&SourceSelection::m_bSpicebird, nullptr}},
    {3, {&SourceSelection::m_bMbxFile, nullptr}},
    {4, {&SourceSelection::m_bEudora, nullptr}},
    {5, {&SourceSelection::m_bMacMbox, nullptr}},
    {6, {&SourceSelection::m_bMacLiveMail, nullptr}},
    {7, {&SourceSelection::m_bMulberry, nullptr}},
    {8, {&SourceSelection::m_bSeaMonkey, nullptr}},
    {9, {&SourceSelection::m_bNetscape, nullptr}},
    {10, {&SourceSelection::m_bClawsMail, nullptr}},
    {11, {&SourceSelection::m_bOperaMail, nullptr}},
    // The Opera/Mozilla source is reached through m_bOperaMail alone.
    {12, {&SourceSelection::m_bMozillaMail, &SourceSelection::m_bOperaMail}},
    {13, {&SourceSelection::m_bEvolution, nullptr}},
    {14, {&SourceSelection::m_bClawsMail, nullptr}},
    {15, {&SourceSelection::m_bCone, &SourceSelection::m_bEvolution}},
    {16, {&SourceSelection::m_bMutt, &SourceSelection::m_bEvolution}},
    {17, {&SourceSelection::m_bGnu, &SourceSelection::m_bEvolution}},
    {18, {&SourceSelection::m_bGoogleTakeout, nullptr}},
};

const Flag kAllFamilyFlags[] = {
    &SourceSelection::m_bMbxFile,     &SourceSelection::m_bEudora,        &SourceSelection::m_bThunderbird,
    &SourceSelection::m_bSeaMonkey,   &SourceSelection::m_bMacMbox,       &SourceSelection::m_bMacLiveMail,
    &SourceSelection::m_bSpicebird,   &SourceSelection::m_bMulberry,      &SourceSelection::m_bClawsMail,
    &SourceSelection::m_bNetscape,    &SourceSelection::m_bEvolution,     &SourceSelection::m_bOperaMail,
    &SourceSelection::m_bMozillaMail, &SourceSelection::m_bCone,          &SourceSelection::m_bGnu,
    &SourceSelection::m_bMutt,        &SourceSelection::m_bGoogleTakeout,
};

void SetCode(ConversionState& state, const MailClientEntry& entry, bool withAddressBooks)
{
    for (const FlagRow& row : kFlags)
        if (row.code == entry.nCode)
            for (Flag flag : row.flags)
                if (flag)
                    state.m_selection.*flag = 1;
    if (entry.nCode == 0)
        state.m_selection.m_bNoClientChosen = 1;
    if (withAddressBooks && entry.bAddressBooks)
        state.m_selection.m_bSecondaryClient = 1;
    state.m_selection.m_strClientName = entry.strFamily;
    state.m_selection.m_strClientFamily = entry.strFamily;
}

} // namespace

const std::vector<MailClientEntry>& MailClientList()
{
    static const std::vector<MailClientEntry> kList = {
        {0, "Select Mail Client", 20, 0, "", false},
        {1, " Thunderbird", 6, 1, "MBOX File", false},
        {2, " GoogleTakeout", 17, 18, "GoogleTakeOut", false},
        {3, " Spicebird", 0, 2, "MBOX File", false},
        {4, " PocoMail", 7, 3, "MBX File", false},
        {5, " Eudora", 2, 4, "MBX File", true},
        {6, " Entourage", 12, 5, "MacMBOX", false},
        {7, " AppleMail", 5, 6, "MacLiveMail", false},
        {8, " Mulberry", 8, 7, "MBX File", true},
        {9, " SeaMonkey", 13, 8, "MBOX File", true},
        {10, " Netscape", 10, 9, "MBOX File", true},
        {11, " ClawsMail", 1, 10, "ClawsMail", false},
        {12, " OperaMail", 11, 11, "OperaMail", false},
        {13, " MozillaMail", 14, 12, "MozillaMail", false},
        {14, " Evolution", 3, 13, "Evolution", false},
        {15, " Sylpheed", 15, 14, "ClawsMail", false},
        {16, " Cone", 16, 15, "Cone", false},
        {17, " Mutt", 9, 16, "Mutt", false},
        {18, " Gnu", 4, 17, "Gnu", false},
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
    for (const MailClientEntry& entry : MailClientList())
        if (entry.nCode == code)
            return entry.nPosition;
    return -1;
}

void ClearClientFlags(ConversionState& state)
{
    for (Flag flag : kAllFamilyFlags)
        state.m_selection.*flag = 0;
    state.m_selection.m_bNoClientChosen = 0;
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
    const int position = ClientPositionOfCode(code);
    ClearClientFlags(state);
    if (position < 0)
        return false;
    SetCode(state, MailClientList()[position], withAddressBooks);
    return true;
}

bool HasClientFamily(const ConversionState& state)
{
    for (Flag flag : kAllFamilyFlags)
        if (state.m_selection.*flag)
            return true;
    return false;
}

} // namespace velquin
