// The contact text export reader and its card builder.
#include "contacts/ContactTextExport.h"

#include "contacts/CsvRecords.h"
#include "contacts/DecodedContactText.h"
#include "engine/WholeFile.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace velquin
{
namespace
{

// True when the last three fields are first, "0", "1"; a contact ends "0,0,1" (first "0") and a
// group ends "1,0,1" (first "1"), and fewer than three fields never match.
bool EndsWithTriple(const std::vector<std::string>& fields, std::string_view first)
{
    const size_t n = fields.size();
    return n >= 3 && fields[n - 3] == first && fields[n - 2] == "0" && fields[n - 1] == "1";
}

// The members of a group: its members field read as CSV once more, cut after each "0,0,1" triple.
void AddMembers(const std::string& group, const std::string& members, size_t offset, ContactTextExport& out)
{
    // The members field is CSV text quoted inside the group's record, so it is read again; any
    // repair of that inner reading gives one issue at the group record's offset.
    CsvContents csv = ReadCsvRecords(members);
    if (!csv.arrRepairs.empty())
        out.arrIssues.push_back({RepairCode::StrayQuote, offset,
                                 "the members of group \"" + group +
                                     "\": a quote that does not close on its line was read as text",
                                 false});
    // The inner records are joined into one run of fields, because members end at their "0,0,1"
    // triples and not at line ends.
    std::vector<std::string> fields;
    for (CsvRecord& record : csv.arrRecords)
        fields.insert(fields.end(), std::make_move_iterator(record.arrFields.begin()),
                      std::make_move_iterator(record.arrFields.end()));
    std::vector<std::string> member;
    // A member is kept only when some field holds text, so an empty run, such as the text after
    // the last triple, is dropped; member is cleared either way, including after it was moved out.
    const auto flush = [&]
    {
        if (std::any_of(member.begin(), member.end(), [](const std::string& f) { return !f.empty(); }))
            out.arrRecords.push_back({group, std::move(member), offset});
        member.clear();
    };
    for (std::string& field : fields)
    {
        member.push_back(std::move(field));
        // The triple is checked after each field: fields a, b, 0, 0, 1, c give member [a, b] at
        // the "1" and start a new member with c.
        if (EndsWithTriple(member, "0"))
        {
            member.resize(member.size() - 3);
            flush();
        }
    }
    // Keeps a last member that was written without its triple.
    flush();
}

} // namespace

ContactTextExport ReadContactTextExport(std::string_view bytes)
{
    ContactTextExport out;
    // Group names seen so far, so that arrGroups holds each name once even when a group record
    // repeats.
    std::unordered_set<std::string> groups;
    // Decoding adds its NotUtf8Line issues before any CSV repair is added.
    const DecodedContactText text(bytes, out.arrIssues);
    CsvContents csv = ReadCsvRecords(text.Text());
    // The CSV repairs carry offsets into the decoded text; CsvRepairIssue turns them into offsets
    // of the file's bytes.
    for (const ItemRepair& repair : csv.arrRepairs)
        out.arrIssues.push_back(CsvRepairIssue(repair, &text));
    for (CsvRecord& record : csv.arrRecords)
    {
        // Records that follow, contacts and members alike, carry the file's byte offset.
        record.nOffset = text.ByteOffset(record.nOffset);
        std::vector<std::string>& fields = record.arrFields;
        // The text after the record's last comma is no field.
        if (fields.size() > 1 && fields.back().empty())
            fields.pop_back();
        if (EndsWithTriple(fields, "1"))
        {
            fields.resize(fields.size() - 3);
            // After the triple is cut, field 2 is the name and field 3 the members; a record too
            // short for the name gives the empty name.
            const std::string name = fields.size() > 1 ? fields[1] : std::string();
            if (groups.insert(name).second)
                out.arrGroups.push_back(name);
            if (fields.size() > 2)
                AddMembers(name, fields[2], record.nOffset, out);
            // The group record itself is no contact; only its members are kept as records.
            continue;
        }
        // A record without a triple is kept whole as a contact.
        if (EndsWithTriple(fields, "0"))
            fields.resize(fields.size() - 3);
        out.arrRecords.push_back({std::string(), std::move(fields), record.nOffset});
    }
    return out;
}

ContactCard ContactCardFromExport(const std::vector<std::string>& fields)
{
    static const std::string kNone;
    // Columns are numbered from 1: column(9) is fields[8], and a column past the record's end
    // reads as empty, so short records still fill every field.
    const auto column = [&](size_t n) -> const std::string&
    { return n <= fields.size() ? fields[n - 1] : kNone; };
    struct Direct
    {
        size_t column;
        CardField field;
    };
    // Columns 5, 13, 14, 21, 22, 33 to 37, 50, 56 and 58 are the client's own and carry no contact data.
    static const Direct kDirect[] = {
        {1, CardField::NickName},        {2, CardField::DisplayName},     {3, CardField::Email3},
        {4, CardField::Notes},           {6, CardField::FirstName},       {7, CardField::MiddleName},
        {8, CardField::LastName},        {9, CardField::Email1},          {10, CardField::Email2},
        {11, CardField::WorkWebPage},    {12, CardField::HomeWebPage},    {15, CardField::JobTitle},
        {16, CardField::Company},        {17, CardField::WorkPhone},      {18, CardField::WorkFax},
        {19, CardField::MobilePhone},    {20, CardField::HomePhone},      {23, CardField::Custom1},
        {25, CardField::Custom2},        {27, CardField::Custom3},        {29, CardField::Custom4},
        {40, CardField::WorkCity},       {41, CardField::WorkState},      {42, CardField::WorkCountry},
        {43, CardField::WorkPostalCode}, {46, CardField::HomeCity},       {47, CardField::HomeState},
        {48, CardField::HomeCountry},    {49, CardField::HomePostalCode}, {52, CardField::Pager},
        {53, CardField::Prefix},         {54, CardField::Suffix},         {55, CardField::Department},
        {57, CardField::Spouse},         {59, CardField::IMAddress},
    };
    ContactCard card;
    card.Reserve(16);
    for (const Direct& d : kDirect)
        card.Set(d.field, column(d.column));
    // A street of two lines is one street of the address.
    const auto street = [&](CardField field, size_t first)
    {
        const std::string& one = column(first);
        const std::string& two = column(first + 1);
        card.Set(field, one.empty() || two.empty() ? one + two : one + "\r\n" + two);
    };
    street(CardField::WorkStreet, 38);
    street(CardField::HomeStreet, 44);
    // A contact has one mobile and one messaging address; the home ones go there when the business ones
    // leave them free.
    if (!card.SetIfEmpty(CardField::MobilePhone, column(51)))
        card.AddMoreDetail("Home Mobile", column(51));
    if (!card.SetIfEmpty(CardField::IMAddress, column(60)))
        card.AddMoreDetail("Home IM", column(60));
    // The custom fields hold the contents; their descriptions, and the fifth field, which has no custom
    // field, are kept in the notes.
    for (size_t i = 1; i <= 4; ++i)
        card.AddMoreDetail("Field Description" + std::to_string(i), column(22 + 2 * i));
    // The fifth content (column 31) is labelled by its description (column 32) when there is one:
    // "Shoe size" and "44" give a "Shoe size" line holding "44".
    card.AddMoreDetail(column(32).empty() ? "Field Content5" : column(32), column(31));
    // With no content, the description still gets a line of its own.
    if (column(31).empty())
        card.AddMoreDetail("Field Description5", column(32));
    return card;
}

AddressBookContents ExportGroupContents(const ContactTextExport& read, std::string_view group)
{
    AddressBookContents out;
    out.arrIssues = read.arrIssues;
    // Whole field lists already taken; the group test comes first, so only this group's records
    // enter the set.
    std::set<std::vector<std::string>> seen;
    for (const ContactExportRecord& record : read.arrRecords)
    {
        if (record.strGroup != group || !seen.insert(record.arrFields).second)
            continue;
        ContactCard card = ContactCardFromExport(record.arrFields);
        static const CardField kNaming[] = {CardField::DisplayName, CardField::FirstName, CardField::LastName,
                                            CardField::Company,     CardField::Email1,    CardField::Email2,
                                            CardField::Email3};
        if (std::none_of(std::begin(kNaming), std::end(kNaming),
                         [&](CardField f) { return !card.Get(f).empty(); }))
        {
            // A record with no naming field but other data is reported; a wholly empty card is
            // dropped without an issue.
            if (!card.Empty())
                out.arrIssues.push_back({RepairCode::ContactWithoutName, record.nOffset,
                                         "a record with neither name, company nor e-mail address is left out",
                                         false});
            continue;
        }
        out.arrCards.push_back(std::move(card));
    }
    return out;
}

AddressBookContents ReadContactTextFile(const std::filesystem::path& path, std::string_view group)
{
    std::string bytes;
    // On a failed read no cards are given, only strError with the read's reason.
    if (const WholeFileRead read = ReadWholeFile(path, bytes); !read)
    {
        AddressBookContents out;
        out.strError = "the file is missing or cannot be read (" + read.Reason() + ")";
        return out;
    }
    return ExportGroupContents(ReadContactTextExport(bytes), group);
}

} // namespace velquin
