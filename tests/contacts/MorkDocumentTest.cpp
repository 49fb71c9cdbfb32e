// The Mork tokenizer: dictionaries, rows, tables, cells, escapes, groups and what it does with text
// that breaks off or fits no construct.
#include "contacts/MorkDocument.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

using namespace velquin;

namespace
{

// Every table with its rows, each row's cells in file order ("-" marks a removal).
std::string Render(const MorkDocument& doc)
{
    // Renders tables in `Tables()` order and, within each table, rows in `arrRows` order, so the
    // expected strings also pin down the order in which the parser keeps tables and rows.
    std::string out;
    for (const auto& table : doc.Tables())
    {
        // 24 bytes hold the at most 16 hex digits of a 64-bit id plus the terminator; ids print in
        // uppercase hex as Mork writes them, so row id 10 shows as "A".
        char id[24];
        std::snprintf(id, sizeof id, "%llX", static_cast<unsigned long long>(table.nId));
        // A table without a kind cell prints an empty kind, as in "{1:ns:s k=}".
        out += std::string("{") + id + ":" + std::string(doc.ScopeName(table.nScope)) +
               " k=" + table.strKind + "}\n";
        // `arrRows` holds indexes into `doc.Rows()`, not row ids.
        for (uint32_t r : table.arrRows)
        {
            const auto& row = doc.Rows()[r];
            std::snprintf(id, sizeof id, "%llX", static_cast<unsigned long long>(row.nId));
            out += std::string(" [") + id + ":" + std::string(doc.ScopeName(row.nScope)) + "]";
            // Removal cells are printed in place, after any earlier cell of the same column, so a
            // removal shows next to the value it follows rather than erasing it.
            for (const auto& cell : row.arrCells)
                out += std::string(" ") + (cell.bRemoval ? "-" : "") +
                       std::string(doc.ColumnName(cell.nColumn)) + "=" + std::string(doc.Value(cell));
            out += "\n";
        }
    }
    return out;
}

// Joins the repair code names with commas in the order the issues were recorded; a document with
// no issues gives "".
std::string Codes(const MorkDocument& doc)
{
    std::string out;
    for (const auto& i : doc.Issues())
        out += (out.empty() ? "" : ",") + std::string(RepairCodeName(i.code));
    return out;
}

// Defines scope 80 as ns:s, columns 81 Name and 82 Mail, and 83 as the kind ns:k, which the case
// bodies reach through ^80 to ^83.
const char* kHead = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> // (f=iso-8859-1)\n"
                    "  (80=ns:s)(81=Name)(82=Mail)(83=ns:k)>\n";

} // namespace

TEST(MorkDocument, ReadsTheGrammar)
{
    // `id` labels the case in the trace, `body` follows the shared head, and `rendered` and
    // `issues` are the expected `Render` and `Codes` results.
    struct Case
    {
        const char* id;
        std::string body;
        std::string rendered;
        std::string issues;
    };
    // In "a cell removal" the row keeps Mail=m and gains -Mail=, so the tokenizer records removals
    // and leaves applying them to its readers; "a reference to nothing" yields an empty value
    // without an issue.
    const Case cases[] = {
        {"references and literals",
         "<(90=Ann Lee)(91=a@x)>{1:^80 {(k^83:c)} [1(^81^90)(^82^91)] [2(^81=Bo  Lo)]}",
         "{1:ns:s k=ns:k}\n [1:ns:s] Name=Ann Lee Mail=a@x\n [2:ns:s] Name=Bo  Lo\n", ""},
        {"blanks between an id and its value", "<(90\n    =Ann)>{1:^80 [1(^81^90)]}",
         "{1:ns:s k=}\n [1:ns:s] Name=Ann\n", ""},
        {"escapes", "<(90=caf$C3$A9 \\) x\\\\y \\$41 $ZZ $)>{1:^80 [1(^81^90)(^82=line\\\n one$21)]}",
         "{1:ns:s k=}\n [1:ns:s] Name=caf\xC3\xA9 ) x\\y $41 $ZZ $ Mail=line one!\n", ""},
        {"continuation with CR LF", "{1:^80 [1(^81=ab\\\r\ncd)]}", "{1:ns:s k=}\n [1:ns:s] Name=abcd\n", ""},
        {"literal column names and scopes", "{2:cards [5:cards(Name=x)(Mail=)]}",
         "{2:cards k=}\n [5:cards] Name=x\n", ""},
        {"a row outside a table updates it", "{1:^80 [1(^81=a)]}[1:^80(^82=m)]",
         "{1:ns:s k=}\n [1:ns:s] Name=a Mail=m\n", ""},
        {"a cut row loses its cells", "{1:^80 [1(^81=a)(^82=m)]}[-1:^80(^81=b)]",
         "{1:ns:s k=}\n [1:ns:s] Name=b\n", ""},
        {"a cell removal", "{1:^80 [1(^81=a)(^82=m)]}[1:^80 -(^82=)]",
         "{1:ns:s k=}\n [1:ns:s] Name=a Mail=m -Mail=\n", ""},
        {"row references and removal from a table",
         "{1:^80 [1(^81=a)] [2(^81=b)]}{1:^80 -1 3!2}[3:^80(^81=c)]",
         "{1:ns:s k=}\n [2:ns:s] Name=b\n [3:ns:s] Name=c\n", ""},
        {"a cut table", "{1:^80 [1(^81=a)]}{-1:^80 [2(^81=b)]}", "{1:ns:s k=}\n [2:ns:s] Name=b\n", ""},
        {"a committed group", "{1:^80 [1(^81=a)]}\n@$${3{@ <(90=z)>[1:^80(^82^90)] @$$}3}@",
         "{1:ns:s k=}\n [1:ns:s] Name=a Mail=z\n", ""},
        {"an aborted group", "{1:^80 [1(^81=a)]}@$${4{@[1:^80(^82=z)]@$$}~~}@",
         "{1:ns:s k=}\n [1:ns:s] Name=a\n", ""},
        {"a group the file ends inside", "{1:^80 [1(^81=a)]}@$${4{@[1:^80(^82=z)]",
         "{1:ns:s k=}\n [1:ns:s] Name=a\n", "GroupNotEnded"},
        {"a dictionary after its use", "{1:^80 [1(^81^90)]}<(90=late)>", "{1:ns:s k=}\n [1:ns:s] Name=late\n",
         ""},
        {"a reference to nothing", "{1:^80 [1(^81^99)]}", "{1:ns:s k=}\n [1:ns:s] Name=\n", ""},
        {"comments", "/* a */{1:^80 // b\n [1(^81=a)]}", "{1:ns:s k=}\n [1:ns:s] Name=a\n", ""},
        {"stray bytes", "xyz {1:^80 [1 ?? (^81=a)]}", "{1:ns:s k=}\n [1:ns:s] Name=a\n",
         "UnexpectedByte,UnexpectedByte"},
        {"cut inside a value", "{1:^80 [1(^81=abc", "{1:ns:s k=}\n [1:ns:s] Name=abc\n",
         "ValueNotClosed,RowNotClosed,TableNotClosed"},
        {"cut inside a dictionary", "<(90=a)(91=b", "", "ValueNotClosed,DictNotClosed"},
        {"a bad cell", "{1:^80 [1(^=x)(^81=a)]}", "{1:ns:s k=}\n [1:ns:s] Name=a\n", "BadCell"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Each body is parsed behind `kHead`, so the cases need no dictionary of their own for the
        // column and scope names.
        const MorkDocument doc = ParseMork(kHead + c.body);
        EXPECT_EQ(Render(doc), c.rendered);
        EXPECT_EQ(Codes(doc), c.issues);
    }
}

// Every prefix of a book reads without failing and never yields more rows than the whole.
TEST(MorkDocument, EveryPrefixReads)
{
    // The book holds a dictionary reference, a kind, an escaped parenthesis, a dollar escape and a
    // committed group, so the prefixes cut inside each of these constructs.
    const std::string text = std::string(kHead) + "<(90=Ann)>{1:^80 {(k^83:c)} [1(^81^90)(^82=a\\)b)]}"
                                                  "@$${3{@[2:^80(^81=$41)]@$$}3}@";
    const size_t whole = ParseMork(text).Rows().size();
    // `n` runs up to `text.size()` inclusive, covering both the empty text and the whole book; the
    // streamed `n` names the length that failed.
    for (size_t n = 0; n <= text.size(); ++n)
        EXPECT_LE(ParseMork(std::string_view(text).substr(0, n)).Rows().size(), whole) << n;
}

// A folder summary of the corpus: its groups add columns and change rows, and the last one gives the
// message its gloda-id.
TEST(MorkDocument, ReadsTheCorpusFolderSummary)
{
    const auto path = test::CorpusFolder() / "comm-central/msgdb/love.msf";
    // Without the shared corpus the test is skipped rather than failed.
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no shared corpus";
    const MorkDocument doc = ParseMork(test::ReadFileText(path));
    EXPECT_EQ(Codes(doc), "");
    // Looks the row up by its scope name and row id 1.
    const auto* message = doc.FindRow("ns:msg:db:row:scope:msgs:all", 1);
    ASSERT_NE(message, nullptr);
    // Assigning into the map keeps only the last cell of each column name, so a later cell
    // overwrites an earlier one.
    std::map<std::string, std::string> cells;
    for (const auto& cell : message->arrCells)
        cells[std::string(doc.ColumnName(cell.nColumn))] = std::string(doc.Value(cell));
    // The subject is expected exactly as stored, still in its encoded form, because the tokenizer
    // does not decode header values.
    EXPECT_EQ(cells["subject"], "=?UTF-8?Q?=E2=9D=A4_from_homer?=");
    EXPECT_EQ(cells["sender"], "Homer <homer@example.com>");
    EXPECT_EQ(cells["recipients"], "marge@raspberrypi.local");
    EXPECT_EQ(cells["message-id"], "fe06cac4-18ed-43aa-98a9-ee358e82b368@example.com");
    EXPECT_EQ(cells["size"], "212");
    EXPECT_EQ(cells["gloda-id"], "c1");
    const auto* info = doc.FindRow("ns:msg:db:row:scope:dbfolderinfo:all", 1);
    ASSERT_NE(info, nullptr);
    // Cleared so that columns of the message row cannot answer for the folder info row.
    cells.clear();
    for (const auto& cell : info->arrCells)
        cells[std::string(doc.ColumnName(cell.nColumn))] = std::string(doc.Value(cell));
    EXPECT_EQ(cells["mailboxName"], "love");
    EXPECT_EQ(cells["numMsgs"], "1");
    EXPECT_EQ(cells["sortType"], "12"); // set by group B's cut row
}
