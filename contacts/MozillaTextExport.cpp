// The Mozilla family's tab-separated export onto cards.
#include "contacts/MozillaTextExport.h"

#include "contacts/CsvRecords.h"
#include "contacts/DecodedContactText.h"
#include "contacts/ThunderbirdCardBuilder.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <optional>

namespace velquin
{
namespace
{

using C = ThunderbirdColumn;

// Pairs a header text with the card property its column fills. Only the English texts of
// kSuiteColumns and kScreenName are ever matched by name; a header in another language is taken by
// position instead.
struct Column
{
    std::string_view header; // the English header text
    ThunderbirdColumn column;
};

// The columns in the order Mozilla Mail writes them, without a header line.
constexpr Column kSuiteColumns[] = {
    {"First Name", C::FirstName},
    {"Last Name", C::LastName},
    {"Display Name", C::DisplayName},
    {"Nickname", C::NickName},
    {"Primary Email", C::PrimaryEmail},
    {"Secondary Email", C::SecondEmail},
    {"Work Phone", C::WorkPhone},
    {"Home Phone", C::HomePhone},
    {"Fax Number", C::FaxNumber},
    {"Pager Number", C::PagerNumber},
    {"Mobile Number", C::CellularNumber},
    {"Home Address", C::HomeAddress},
    {"Home Address 2", C::HomeAddress2},
    {"Home City", C::HomeCity},
    {"Home State", C::HomeState},
    {"Home ZipCode", C::HomeZipCode},
    {"Home Country", C::HomeCountry},
    {"Work Address", C::WorkAddress},
    {"Work Address 2", C::WorkAddress2},
    {"Work City", C::WorkCity},
    {"Work State", C::WorkState},
    {"Work ZipCode", C::WorkZipCode},
    {"Work Country", C::WorkCountry},
    {"Job Title", C::JobTitle},
    {"Department", C::Department},
    {"Organization", C::Company},
    {"Web Page 1", C::WebPage1},
    {"Web Page 2", C::WebPage2},
    {"Birth Year", C::BirthYear},
    {"Birth Month", C::BirthMonth},
    {"Birth Day", C::BirthDay},
    {"Custom 1", C::Custom1},
    {"Custom 2", C::Custom2},
    {"Custom 3", C::Custom3},
    {"Custom 4", C::Custom4},
    {"Notes", C::Notes},
};
// Screen Name is kept out of kSuiteColumns because only the 37-column layout has it, right after
// Secondary Email. ColumnOfHeader still checks it first, so a header line that names it maps it
// like any other column.
constexpr Column kScreenName = {"Screen Name", C::ChatName};

// A column of the record: the card property it fills, or (Unknown) the label its value is kept under.
struct Layout
{
    std::vector<ThunderbirdColumn> arrColumns;
    std::vector<std::string> arrLabels;
};

// Builds the layout used when columns are taken by position. It is the 36 suite columns in order
// and, with withScreenName, Screen Name inserted after index 5 (Secondary Email). That gives 37
// entries: position 6 is then Screen Name and Work Phone moves from 6 to 7.
Layout SuiteLayout(bool withScreenName)
{
    Layout layout;
    for (size_t i = 0; i < std::size(kSuiteColumns); ++i)
    {
        layout.arrColumns.push_back(kSuiteColumns[i].column);
        layout.arrLabels.emplace_back(kSuiteColumns[i].header);
        if (withScreenName && i == 5)
        {
            layout.arrColumns.push_back(kScreenName.column);
            layout.arrLabels.emplace_back(kScreenName.header);
        }
    }
    return layout;
}

// Trims the field and compares it to the English names without regard to ASCII case, so " primary
// email " matches. Any other text, including a translated header, gives nullopt.
std::optional<ThunderbirdColumn> ColumnOfHeader(std::string_view text)
{
    text = TrimAsciiView(text);
    if (EqualsAsciiNoCase(text, kScreenName.header))
        return kScreenName.column;
    for (const Column& c : kSuiteColumns)
        if (EqualsAsciiNoCase(text, c.header))
            return c.column;
    return std::nullopt;
}

// The layout the first record sets: by name or by position when it is a header, else the suite's.
Layout LayoutOf(const std::vector<std::string>& first, bool& header)
{
    // With four known names required, a data line in which one or two values happen to equal a
    // header name (a Department field reading "Department") is still read as a card.
    const size_t named = size_t(std::count_if(
        first.begin(), first.end(), [](const std::string& f) { return ColumnOfHeader(f).has_value(); }));
    header = named >= 4;
    if (header)
    {
        Layout layout;
        for (const std::string& text : first)
        {
            // Names that are not known map to Unknown, while arrLabels keeps the header text as
            // written. ReadMozillaTextExport then puts such a column's values into MoreDetails
            // lines under that text.
            layout.arrColumns.push_back(ColumnOfHeader(text).value_or(C::Unknown));
            layout.arrLabels.push_back(text);
        }
        return layout;
    }
    // Without English names, a first record is still a header when it has at least
    // kMozillaTextMinColumns (30) fields and none is empty. With 37 fields this takes the later
    // order, with any other count the suite's. A 36-field data line with one empty field is no
    // header: it gets the suite layout and is read as the first card.
    header = first.size() >= kMozillaTextMinColumns &&
             std::none_of(first.begin(), first.end(), [](const std::string& f) { return f.empty(); });
    return SuiteLayout(header && first.size() == std::size(kSuiteColumns) + 1);
}

} // namespace

// Reads in one pass. The bytes are decoded, split on tabs, and the CSV repairs become issues. The
// first record sets the layout, and each later record becomes one card through the shared builder.
AddressBookContents ReadMozillaTextExport(std::string_view bytes)
{
    AddressBookContents out;
    const DecodedContactText text(bytes, out.arrIssues);
    CsvContents csv = ReadCsvRecords(text.Text(), '\t');
    for (const ItemRepair& repair : csv.arrRepairs)
        out.arrIssues.push_back(CsvRepairIssue(repair, &text));
    if (csv.arrRecords.empty())
        return out;
    bool header = false;
    const Layout layout = LayoutOf(csv.arrRecords.front().arrFields, header);
    ThunderbirdCardBuilder builder;
    // Starts at 1 to skip the header record when LayoutOf took the first line as one.
    for (size_t r = header ? 1 : 0; r < csv.arrRecords.size(); ++r)
    {
        const CsvRecord& record = csv.arrRecords[r];
        // Record offsets are positions in the decoded text; ByteOffset maps them back to the
        // file's bytes, so every issue points into the file.
        const size_t offset = text.ByteOffset(record.nOffset);
        // Values of Unknown columns, and of fields beyond the layout, are gathered here and added
        // to the finished card after Finish.
        std::vector<std::pair<std::string, std::string>> more;
        for (size_t i = 0; i < record.arrFields.size(); ++i)
        {
            const std::string& value = record.arrFields[i];
            // Blank fields are skipped, so the tab the suite writes after Notes, which makes an
            // empty last field, adds nothing.
            if (value.empty())
                continue;
            // A field past the layout gets a label from its 1-based position. The 38th field of a
            // 37-column layout is kept as "Column 38".
            if (i < layout.arrColumns.size() && layout.arrColumns[i] != C::Unknown)
                builder.Add(layout.arrColumns[i], value, layout.arrLabels[i]);
            else
                more.emplace_back(i < layout.arrLabels.size() ? layout.arrLabels[i]
                                                              : "Column " + std::to_string(i + 1),
                                  value);
        }
        ContactCard card = builder.Finish();
        for (const auto& [label, value] : more)
            card.AddMoreDetail(label, value);
        // The emptiness check comes after the MoreDetails lines are added, so a record holding
        // only unknown-column values is still kept.
        if (card.Empty())
        {
            out.arrIssues.push_back(
                {RepairCode::EmptyRecord, offset, "a line without values is left out", false});
            continue;
        }
        // A short record is kept; the issue only notes that the missing trailing fields read as
        // empty, for example "5 fields of 36; the others are empty" for a trimmed row.
        if (record.arrFields.size() < layout.arrColumns.size())
            out.arrIssues.push_back({RepairCode::ShortRecord, offset,
                                     std::to_string(record.arrFields.size()) + " fields of " +
                                         std::to_string(layout.arrColumns.size()) + "; the others are empty",
                                     false});
        out.arrCards.push_back(std::move(card));
    }
    // Decoding, CSV repairs and per-record checks add issues in separate passes. The stable sort
    // puts them in file order and keeps the order of issues that share an offset.
    std::stable_sort(out.arrIssues.begin(), out.arrIssues.end(),
                     [](const ContactReadIssue& a, const ContactReadIssue& b)
                     { return a.nOffset < b.nOffset; });
    return out;
}

} // namespace velquin
