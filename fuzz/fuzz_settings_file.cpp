// Fuzzes the reader of the settings file that stands in for the registry (a file another program or
// user may have written): every value it reads must survive the program writing one value of its own,
// since that rewrites the whole file from what was read.
#include "fuzz/FuzzSupport.h"
#include "platform/AsciiText.h"
#include "platform/SettingsStore.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace velquin;

namespace
{

// The (key, name) pairs the lines of the text could hold; reading decides which of them are values.
std::vector<std::pair<std::string, std::string>> CandidateNames(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::string key;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            key = line.substr(1, line.size() - 2);
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            out.emplace_back(key, line.compare(0, eq, "@") == 0 ? std::string() : line.substr(0, eq));
    }
    return out;
}

bool SameValue(const std::optional<RegValue>& a, const std::optional<RegValue>& b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->type == b->type && a->text == b->text && a->dword == b->dword && a->bytes == b->bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz::FuzzInputFile file("settings.ini");
    file.Write(data, size);
    const std::filesystem::path noSystemFile = file.Folder() / "system.ini";
    SettingsStore store;
    store.SetFiles(file.Path(), noSystemFile);

    const auto names = CandidateNames(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::optional<RegValue>> before;
    for (const auto& [key, name] : names)
        before.push_back(store.GetValue(key, name));
    (void)store.SubKeys("HKEY_CURRENT_USER");
    (void)store.SubKeys("HKEY_LOCAL_MACHINE\\Software");

    const std::string markKey = "HKEY_CURRENT_USER\\Software\\Fuzz", markName = "Mark";
    RegValue mark;
    mark.type = RegType::Dword;
    mark.dword = 1;
    if (!store.SetValue(markKey, markName, mark))
        std::abort();
    store.SetFiles(file.Path(), noSystemFile); // forget what was read: the next reads see the new file
    for (size_t i = 0; i < names.size(); ++i)
    {
        const auto& [key, name] = names[i];
        if ((LowerAscii(key) != LowerAscii(markKey) || LowerAscii(name) != LowerAscii(markName)) &&
            !SameValue(store.GetValue(key, name), before[i]))
            std::abort();
    }
    return 0;
}
