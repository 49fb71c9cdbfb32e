// The Opera hotlist reader and the card of one of its contacts.
#include "contacts/OperaAddressBook.h"

#include "engine/WholeFile.h"
#include "platform/AsciiText.h"
#include "platform/TextConv.h"

#include <charconv>

namespace velquin
{
namespace
{

// Folders nested deeper than this are read as part of the folder at this depth, so that a hostile file
// cannot make the reading and the tree recurse without bound; no contact is lost by it.
constexpr size_t kMaxFolderDepth = 64;

// Opera writes a line break or the boundary between two addresses inside a value as these two characters.
constexpr std::string_view kValueSeparator = "\x02\x02";

// Trims only spaces, tabs and carriage returns at the ends, so the \x02 bytes of a value separator
// stay untouched.
std::string_view TrimBlanks(std::string_view text)
{
    return TrimAsciiView(text, " \t\r");
}

// Splits "KEY=value" after the indentation; false for a line without "=".
bool SplitAttribute(std::string_view line, std::string_view& key, std::string& value)
{
    // Splitting on '\n' leaves the '\r' of a CRLF line. It is dropped here because the value,
    // unlike the key, is not trimmed.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = TrimBlanks(line.substr(0, equals));
    value = ReplaceInvalidUtf8(line.substr(equals + 1));
    return true;
}

// Always returns at least one part. An empty value gives one empty part, "a" + separator + "b"
// gives "a" and "b", and a trailing separator gives a final empty part.
std::vector<std::string_view> SplitValues(std::string_view value)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;)
    {
        const size_t end = value.find(kValueSeparator, start);
        parts.push_back(value.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + kValueSeparator.size();
    }
}

// Joins the parts with CRLF, so "Main St" + separator + "Town" becomes "Main St\r\nTown". A value
// without separators comes back unchanged.
std::string WithLineBreaks(std::string_view value)
{
    std::string out;
    bool first = true;
    for (std::string_view part : SplitValues(value))
    {
        out.append(first ? "" : "\r\n").append(part);
        first = false;
    }
    return out;
}

// Reads the hotlist line by line as a state machine. m_open is the stack of open folders;
// m_contact and m_inContact hold the contact being read. A contact ends at a blank line,
// "#CONTACT", "#FOLDER", "-" or the end of the text, and goes to the innermost open folder, else
// to the top level.
class HotlistReader
{
public:
    // After the last line, the pending contact is stored and the open folders are closed innermost
    // first, so a file cut off inside the tree keeps all it held. m_book is moved out, so one
    // reader serves one Read.
    OperaAddressBook Read(std::string_view text)
    {
        for (size_t start = 0; start < text.size();)
        {
            const size_t end = std::min(text.find('\n', start), text.size());
            Line(text.substr(start, end - start));
            start = end + 1;
        }
        EndContact();
        while (!m_open.empty())
            CloseFolder();
        return std::move(m_book);
    }

private:
    void Line(std::string_view line)
    {
        // Markers are compared after trimming, while attribute lines are passed on untrimmed
        // because SplitAttribute trims the key itself.
        const std::string_view trimmed = TrimBlanks(line);
        if (trimmed == "#CONTACT")
        {
            EndContact();
            m_contact = OperaContactEntry();
            m_inContact = true;
        }
        else if (trimmed == "#FOLDER")
        {
            // Past kMaxFolderDepth nothing is pushed. m_flattened counts the extra opens so that
            // their "-" lines are used up before a real folder closes. Their contacts land in the
            // folder at the limit, and their folder attribute lines are ignored.
            EndContact();
            if (m_open.size() < kMaxFolderDepth)
                m_open.emplace_back();
            else
                ++m_flattened;
        }
        else if (trimmed == "-")
        {
            // A "-" with no open folder and no flattened one changes nothing.
            EndContact();
            if (m_flattened > 0)
                --m_flattened;
            else if (!m_open.empty())
                CloseFolder();
        }
        else if (trimmed.empty())
            EndContact();
        else if (m_inContact)
            ParseOperaContactLine(m_contact, line);
        else if (!m_open.empty() && m_flattened == 0)
            ParseOperaFolderLine(m_open.back(), line);
    }

    // Does nothing when no contact is open, which lets every marker and blank line call it without
    // checking.
    void EndContact()
    {
        if (!m_inContact)
            return;
        m_inContact = false;
        (m_open.empty() ? m_book.m_vecOperaContacts : m_open.back().m_vecContacts)
            .push_back(std::move(m_contact));
    }

    // Needs a non-empty m_open. The closed folder is appended to its parent's subfolders, or to
    // the book's top-level folders when it was outermost.
    void CloseFolder()
    {
        OperaFolderEntry folder = std::move(m_open.back());
        m_open.pop_back();
        (m_open.empty() ? m_book.m_vecOperaFolders : m_open.back().m_vecFolders).push_back(std::move(folder));
    }

    OperaAddressBook m_book;
    std::vector<OperaFolderEntry> m_open; // the open folders, the innermost last
    size_t m_flattened = 0;               // folders opened beyond the depth limit and not yet closed
    OperaContactEntry m_contact;
    bool m_inContact = false;
};

// Walks depth-first, each folder before its subfolders. A position is the chain of indexes from
// the top level: the second subfolder of the first top folder is "0/1", with parent "0". The depth
// is bounded by kMaxFolderDepth from the reading.
void CollectFolders(const std::vector<OperaFolderEntry>& folders, const std::string& parent,
                    std::vector<OperaFolderPosition>& out)
{
    for (size_t i = 0; i < folders.size(); ++i)
    {
        std::string position = (parent.empty() ? "" : parent + "/") + std::to_string(i);
        out.push_back({position, folders[i].m_wsName, parent});
        CollectFolders(folders[i].m_vecFolders, position, out);
    }
}

} // namespace

// Keys are matched case-sensitively, and a key not in the table is ignored. When a key repeats
// within one contact, the last value wins.
void ParseOperaContactLine(OperaContactEntry& entry, std::string_view line)
{
    std::string_view key;
    std::string value;
    if (!SplitAttribute(line, key, value))
        return;
    struct Key
    {
        std::string_view name;
        std::string OperaContactEntry::*member;
    };
    static const Key kKeys[] = {
        {"NAME", &OperaContactEntry::m_wsName},
        {"URL", &OperaContactEntry::m_wsUrl},
        {"MAIL", &OperaContactEntry::m_wsMail},
        {"PHONE", &OperaContactEntry::m_wsPhone},
        {"FAX", &OperaContactEntry::m_wsFax},
        {"POSTALADDRESS", &OperaContactEntry::m_wsPostalAddress},
        {"PICTUREURL", &OperaContactEntry::m_wsPictureUrl},
        {"ICON", &OperaContactEntry::m_wsIcon},
        {"DESCRIPTION", &OperaContactEntry::m_wsDescription},
    };
    for (const Key& k : kKeys)
        if (key == k.name)
        {
            entry.*k.member = std::move(value);
            return;
        }
}

// Only NAME and DESCRIPTION are kept for a folder; any other key is dropped.
void ParseOperaFolderLine(OperaFolderEntry& folder, std::string_view line)
{
    std::string_view key;
    std::string value;
    if (!SplitAttribute(line, key, value))
        return;
    if (key == "NAME")
        folder.m_wsName = std::move(value);
    else if (key == "DESCRIPTION")
        folder.m_wsDescription = std::move(value);
}

OperaAddressBook ReadOperaAddressBook(std::string_view text)
{
    return HotlistReader().Read(text);
}

// MAIL may hold several addresses joined by the separator. The first three non-blank ones become
// Email1 to Email3, and each further one becomes an "E-mail" MoreDetails line. Postal address and
// description get CRLF line breaks; phone, fax and URL are set as read.
ContactCard OperaContactCard(const OperaContactEntry& entry)
{
    ContactCard card;
    card.Set(CardField::DisplayName, entry.m_wsName);
    size_t address = 0;
    for (std::string_view mail : SplitValues(entry.m_wsMail))
    {
        mail = TrimBlanks(mail);
        if (mail.empty())
            continue;
        static const CardField kAddresses[] = {CardField::Email1, CardField::Email2, CardField::Email3};
        if (address < std::size(kAddresses))
            card.Set(kAddresses[address++], std::string(mail));
        else
            card.AddMoreDetail("E-mail", std::string(mail));
    }
    card.Set(CardField::OtherPhone, entry.m_wsPhone);
    card.Set(CardField::Fax, entry.m_wsFax);
    card.Set(CardField::OtherStreet, WithLineBreaks(entry.m_wsPostalAddress));
    card.Set(CardField::WebPage, entry.m_wsUrl);
    card.Set(CardField::Notes, WithLineBreaks(entry.m_wsDescription));
    return card;
}

// Takes a position in the form CollectFolders makes. Each segment must be a whole decimal index
// within its list, so "", "0/", "1x" or an index past the end give null. "1/0" is the first
// subfolder of the second top-level folder.
const OperaFolderEntry* FindOperaFolder(const OperaAddressBook& book, std::string_view position)
{
    if (position.empty())
        return nullptr;
    const std::vector<OperaFolderEntry>* list = &book.m_vecOperaFolders;
    for (size_t start = 0;;)
    {
        const size_t slash = position.find('/', start);
        const std::string_view digits =
            position.substr(start, slash == std::string_view::npos ? slash : slash - start);
        size_t index = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            index >= list->size())
            return nullptr;
        const OperaFolderEntry* found = &(*list)[index];
        if (slash == std::string_view::npos)
            return found;
        list = &found->m_vecFolders;
        start = slash + 1;
    }
}

// Lists every folder of the book with its position and its parent's position, in the depth-first
// order of CollectFolders.
std::vector<OperaFolderPosition> CollectOperaFolderPaths(const OperaAddressBook& book)
{
    std::vector<OperaFolderPosition> out;
    CollectFolders(book.m_vecOperaFolders, std::string(), out);
    return out;
}

// An empty position means the top-level contacts only, not those inside folders. A position that
// names no folder gives no cards.
std::vector<ContactCard> OperaContactCards(const OperaAddressBook& book, std::string_view position)
{
    const std::vector<OperaContactEntry>* contacts = &book.m_vecOperaContacts;
    if (!position.empty())
    {
        const OperaFolderEntry* folder = FindOperaFolder(book, position);
        if (!folder)
            return {};
        contacts = &folder->m_vecContacts;
    }
    std::vector<ContactCard> cards;
    cards.reserve(contacts->size());
    for (const OperaContactEntry& entry : *contacts)
        // An entry without any value (only Opera's bookkeeping lines) is no contact to show or save.
        if (ContactCard card = OperaContactCard(entry); !card.Empty())
            cards.push_back(std::move(card));
    return cards;
}

// Only a failed read sets strError. A readable file that holds no hotlist lines just yields no
// cards.
AddressBookContents ReadOperaAddressBookFile(const std::filesystem::path& path, std::string_view position)
{
    AddressBookContents out;
    std::string bytes;
    if (const WholeFileRead read = ReadWholeFile(path, bytes); !read)
    {
        out.strError = "the file is missing or cannot be read (" + read.Reason() + ")";
        return out;
    }
    out.arrCards = OperaContactCards(ReadOperaAddressBook(bytes), position);
    return out;
}

} // namespace velquin
