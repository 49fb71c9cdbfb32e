// The dated output folder.
#include "output/ConvertedDataFolder.h"

#include "platform/FolderChain.h"
#include "platform/SaveClock.h"

#include <cstdio>
#include <cstring>

namespace velquin
{

std::string ConvertedDataTimeText(const std::tm& t)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%s-%04d %02d.%02d.%02d", t.tm_mday, kMonths[month],
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::filesystem::path ConvertedDataFolderPath(const std::filesystem::path& destination, const std::tm& local)
{
    return destination / ("Converted Data(" + ConvertedDataTimeText(local) + ")");
}

std::filesystem::path MakeConvertedDataFolder(const std::filesystem::path& destination, std::string& timeText,
                                              std::string* failure)
{
    const std::time_t now = SaveClockNow();
    std::tm local{};
    localtime_r(&now, &local);
    timeText = ConvertedDataTimeText(local);
    const std::filesystem::path folder = ConvertedDataFolderPath(destination, local);
    std::filesystem::path failedAt;
    int error = MakeMissingFolders(destination, failedAt);
    if (error == 0)
    {
        failedAt = folder;
        // A link planted under the folder's name would send the whole save elsewhere.
        error = MakeRealFolderErrno(folder);
    }
    if (error == 0)
        return folder;
    if (failure)
        *failure = failedAt.string() + ": " + std::strerror(error);
    return {};
}

} // namespace velquin
