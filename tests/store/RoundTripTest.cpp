// Every output of an imported RFC 822 message, read back by readers that are not ours: the .msg by
// Email::Outlook::Message, olecfinfo and msgconvert, the .rtf by unrtf, the .html by python's parser.
#include "RunTool.h"
#include "store/CRdoSession.h"
#include "support/Python3.h"
#include "support/TempDir.h"

#include <future>
#include <gtest/gtest.h>

using namespace velquin;

namespace
{

const std::filesystem::path kFixtures = std::filesystem::path(VELQUIN_FIXTURES) / "store";
const std::filesystem::path kChecker =
    std::filesystem::path(VELQUIN_SOURCE_DIR) / "tests/store/check_roundtrip.py";

struct Case
{
    const char* fixture;
    const char* overrides; // facts that python cannot read the same way, as JSON
};

} // namespace

// The savers' road for one mail: an item over a numbered temporary .msg, import, save, then SaveAs in
// each form and the removal of the temporary item file.
TEST(RoundTrip, OutputsReadBackByIndependentReaders)
{
    const Case cases[] = {
        {"plain.eml", ""},
        {"html-only.eml", ""},
        {"alternative.eml", ""},
        {"related.eml", ""},
        {"rfc2231.eml", ""},
        {"embedded.eml", ""},
        {"cyrillic-koi8.eml", ""},
        {"japanese-iso2022.eml", ""},
        {"greek-1253.eml", ""},
        // An unknown charset falls back to windows-1252 for the 8-bit bytes, keeping every character.
        {"unknown-charset.eml", R"({"subject": "Café and more", "plain": "Café crème à emporter\n"})"},
        {"bcc.eml", ""},
        {"no-date.eml", ""},
    };
    test::TempDir dir;
    CRdoSession session = LoadRedemption(kRdoSessionClassId);
    ASSERT_FALSE(session.IsEmpty());
    int n = 0;
    std::vector<std::pair<const char*, std::future<test::ToolResult>>> checks;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const auto item = dir / (std::to_string(n++) + "Temp.msg");
        const auto base = dir / std::filesystem::path(c.fixture).stem();
        CRdoMail mail = session.CreateMessageFromMsgFile(item, "IPM.Note", 2);
        mail.SetMessageClass("IPM.Note");
        mail.Import(kFixtures / c.fixture, kRdoFormatRfc822);
        mail.Save();
        ASSERT_TRUE(std::filesystem::exists(item));
        mail.SaveAs(base.string() + ".msg", kRdoFormatMsgUnicode);
        mail.SaveAs(base.string() + ".rtf", kRdoFormatRtf);
        mail.SaveAs(base.string() + ".html", kRdoFormatHtml);
        mail.SaveAs(base.string() + ".txt", kRdoFormatText);
        mail.SaveAs(base.string() + ".eml", kRdoFormatRfc822);
        mail.CallMethod55(2);
        EXPECT_FALSE(std::filesystem::exists(item));

        std::vector<std::string> argv = {test::Python3(), kChecker.string(),
                                         (kFixtures / c.fixture).string()};
        for (const char* ext : {".msg", ".rtf", ".html", ".txt"})
            argv.push_back(base.string() + ext);
        if (*c.overrides)
            argv.push_back(c.overrides);
        // The readers start slowly; they check the fixtures side by side.
        checks.emplace_back(c.fixture,
                            std::async(std::launch::async, [argv] { return test::RunTool(argv); }));
    }
    for (auto& [fixture, check] : checks)
    {
        const test::ToolResult result = check.get();
        EXPECT_EQ(result.exitCode, 0) << fixture << "\n" << result.output;
    }
}
