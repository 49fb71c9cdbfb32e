// The conversion log and its report file.
#include "frame/ConversionLog.h"

#include "frame/FormatFileSize.h"
#include "platform/OutputFile.h"
#include "res/StringTable.h"
#include "state/MailClientTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace velquin
{
namespace
{

constexpr int kFileSelected = 252, kSize = 253, kStarted = 254, kCompleted = 207, kTotalMails = 208;
constexpr int kFilesProcessed = 255, kFilesSelected = 256;
// The navigation pages' names of the kinds of item a book, calendar or task list holds.
constexpr int kCalendarPage = 306, kContactsPage = 312, kTasksPage = 313;

std::string Text(int id)
{
    return std::string(GetResourceString(id));
}

int CurrentUtcYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc.tm_year + 1900;
}

} // namespace

std::string FormatLogSize(int64_t bytes)
{
    if (bytes < 0)
        return {};
    return Text(kSize) + FormatSizeText(static_cast<uint64_t>(bytes));
}

std::string FormatLogTime(const std::string& ctimeText, int fallbackYear)
{
    int year = fallbackYear;
    if (ctimeText.size() >= 4)
    {
        const std::string tail = ctimeText.substr(ctimeText.size() - 4);
        if (std::all_of(tail.begin(), tail.end(), [](unsigned char c) { return std::isdigit(c); }))
            year = std::stoi(tail);
    }
    std::string out;
    if (ctimeText.size() >= 14)
        out = ctimeText.substr(0, ctimeText.size() - 14);
    out += ", " + std::to_string(year) + "  at";
    if (ctimeText.size() >= 5)
    {
        const std::string head = ctimeText.substr(0, ctimeText.size() - 5);
        out += head.size() >= 9 ? head.substr(head.size() - 9) : head;
    }
    return out;
}

void AddLogEntry(ConversionState& state, const std::string& path, const std::string& nowText)
{
    const int fallbackYear = CurrentUtcYear();
    LogHeader row;
    row.m_strFile = Text(kFileSelected) + "  (" + state.m_selection.m_strClientFamily + ")  FilePath " + path;
    row.m_strSize = FormatLogSize(state.m_outcome.m_nLogFileSize);
    // The scanner's own text is formatted, never a text formatted before: a second row of one scan would
    // cut the formatted text again into "Tue Dec 15, 202, 2026  at...".
    const std::string& started =
        state.m_outcome.m_strLogTime.empty() ? nowText : state.m_outcome.m_strLogTime;
    row.m_strStart = Text(kStarted) + FormatLogTime(started, fallbackYear);
    if (!nowText.empty())
        state.m_outcome.m_strLogEndTime = FormatLogTime(nowText, fallbackYear);
    row.m_strEnd = Text(kCompleted) + state.m_outcome.m_strLogEndTime;
    if (state.m_outcome.m_nLogMailCount != 0)
        row.m_strMails = Text(kTotalMails) + std::to_string(state.m_outcome.m_nLogMailCount);
    state.m_outcome.m_arrLogHeader.push_back(std::move(row));
}

void AddLogItemsEntry(ConversionState& state, const LogItemsRow& row, const std::string& nowText)
{
    // A row of the scan that found it, on the times of the scan so far.
    const std::string started = state.m_outcome.m_strLogTime;
    LogHeader header;
    // Its own kind, not the client family: a calendar of a profile is no "MBOX File".
    const int kind = row.nKind == kFolderCalendar ? kCalendarPage
                     : row.nKind == kFolderTasks  ? kTasksPage
                                                  : kContactsPage;
    header.m_strFile = row.strWhat + "  (" + Text(kind) + ")  FilePath " + row.strPath;
    header.m_strSize = FormatLogSize(row.nSize);
    const int fallbackYear = CurrentUtcYear();
    header.m_strStart = Text(kStarted) + FormatLogTime(started.empty() ? nowText : started, fallbackYear);
    header.m_strEnd = Text(kCompleted) + FormatLogTime(nowText, fallbackYear);
    header.m_strSpare = row.strHolds;
    state.m_outcome.m_arrLogHeader.push_back(std::move(header));
}

void AddSaveLogLine(ConversionState& state, const std::string& text)
{
    LogHeader row;
    row.m_strFile = text;
    state.m_outcome.m_arrLogHeader.push_back(std::move(row));
}

void AddJobLogLine(ConversionState& state, const std::string& text, const std::string& nowText)
{
    if (state.m_job.m_nRunningMode == kModeSave)
        AddSaveLogLine(state, text);
    else
        AddLogEntry(state, text, nowText);
}

void AddLogWarningLine(ConversionState& state, const std::string& text)
{
    AddSaveLogLine(state, "Warning: " + text);
}

std::vector<std::string> LogReportLines(const ConversionState& state)
{
    std::vector<std::string> lines;
    if (state.m_selection.m_bFilesChosen)
    {
        lines.push_back(Text(kFilesSelected) + " " + std::to_string(state.m_selection.m_nSelectedFileCount));
        lines.push_back(Text(kFilesProcessed) + " " +
                        std::to_string(state.m_selection.m_arrSelectedFiles.size()));
    }
    lines.emplace_back();
    const bool withSizes = LogsFileSizes(state.m_selection);
    const bool withMails = LogsMailCounts(state.m_selection) || state.m_selection.m_bFilesPicked;
    for (const LogHeader& row : state.m_outcome.m_arrLogHeader)
    {
        if (row.m_strStart.empty() && row.m_strEnd.empty())
        {
            // A save's line or a warning stands alone.
            lines.push_back(row.m_strFile);
            continue;
        }
        lines.push_back(row.m_strFile);
        // A book's, calendar's or task list's row says what it holds, and its size whatever the client.
        const bool items = !row.m_strSpare.empty();
        if ((withSizes || items) && !row.m_strSize.empty())
            lines.push_back(row.m_strSize);
        lines.push_back(row.m_strStart);
        lines.push_back(row.m_strEnd);
        if (items)
            lines.push_back(row.m_strSpare);
        else if (withMails)
            lines.push_back(row.m_strMails);
        lines.emplace_back();
    }
    return lines;
}

std::string DefaultLogFileName(const std::tm& local)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "LogReport(%02d-%s-%04d %02d.%02d.%02d)", local.tm_mday,
                  kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return text;
}

std::filesystem::path LogFilePathFor(const std::string& chosen)
{
    std::string tail = chosen.size() >= 4 ? chosen.substr(chosen.size() - 4) : chosen;
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".txt" ? chosen : chosen + ".txt";
}

bool WriteLogReport(const std::filesystem::path& path, const std::vector<std::string>& lines,
                    std::string& error)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    error = WriteFileAtomically(path, bytes);
    if (!error.empty())
        return false;
    return true;
}

} // namespace velquin
