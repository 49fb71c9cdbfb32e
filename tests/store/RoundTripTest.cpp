// Every output of an imported RFC 822 message, read back by readers that are not ours: the .msg by
// Email::Outlook::Message, olecfinfo and msgconvert, the .rtf by unrtf, the .html by python's parser.
#include "RunTool.h"
#include "mime/EmlImporter.h"
#include "mime/MessageRenderer.h"
#include "msg/MsgWriter.h"
#include "platform/AtomicFile.h"
#include "store/CRdoMail.h"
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

// The savers' road for one mail: the item imported, then written in each form.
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
    std::vector<std::pair<const char*, std::future<test::ToolResult>>> checks;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const auto base = dir / std::filesystem::path(c.fixture).stem();
        CRdoMail mail = EmlImporter().Import(ReadMessageFile(kFixtures / c.fixture));
        mail.Props().SetText(PR_MESSAGE_CLASS, "IPM.Note");
        WriteMsgFile(mail, base.string() + ".msg");
        CommitFileAtomically(
            base.string() + ".rtf", [&](ByteSink& out) { RenderRtfTo(mail, out); }, "SaveAs");
        CommitFileAtomically(
            base.string() + ".html", [&](ByteSink& out) { RenderHtmlTo(mail, out); }, "SaveAs");
        CommitFileAtomically(base.string() + ".txt", RenderText(mail), "SaveAs");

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
