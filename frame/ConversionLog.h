// The conversion log: one row per scanned mailbox file (its size, when its scan started and ended, its
// mail count), the lines the log report lists, and the report's text file.
#pragma once

#include "state/ConversionState.h"
#include "state/IFrameServices.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace velquin
{

// "Size: 1.50 MB": "Size: " and the size text every list shows (FormatSizeText); empty for a negative
// size.
std::string FormatLogSize(int64_t bytes);

// A ctime text ("Sun Dec 13 18:50:45 2026") as the log shows it: "Sun Dec 13, 2026  at 18:50:45". The
// year is the text's own, so a scan that ran over New Year keeps the year it ran in; a text without a
// year gets fallbackYear.
std::string FormatLogTime(const std::string& ctimeText, int fallbackYear);

// Appends the row of one scanned file: the family, the size and start time (a ctime text) the scanner
// left in the state, now (a ctime text) as the end time, and the mail count. A scan that left no start
// time started now. m_strLogTime keeps the scanner's text, so a further row of the same scan formats it
// afresh; the formatted end time is kept in m_strLogEndTime.
void AddLogEntry(ConversionState& state, const std::string& path, const std::string& nowText);

// Appends the row of an address book, calendar or task list a scan found: what it is, its kind ("Contacts",
// "Calendar" or "Tasks", where a file's row names the client family) and its file, its size, the scan's
// times as for a file's row, and what it holds (or why it was not read) on a line of its own.
void AddLogItemsEntry(ConversionState& state, const LogItemsRow& row, const std::string& nowText);

// Appends a line of a save (an item that was not saved, an error that ended the save).
void AddSaveLogLine(ConversionState& state, const std::string& text);

// A line as the window adds it for a worker: a save's line while a save runs, else a scanned file's row.
void AddJobLogLine(ConversionState& state, const std::string& text, const std::string& nowText);

// Appends a warning of a scan, load or save as a line of its own: "Warning: " and the text.
void AddLogWarningLine(ConversionState& state, const std::string& text);

// The lines of the log report, in order, as the report lists and saves them.
std::vector<std::string> LogReportLines(const ConversionState& state);

// The report's default file name, "LogReport(13-Dec-2026 18.50.45)", month names in English.
std::string DefaultLogFileName(const std::tm& local);

// The chosen name with ".txt" appended unless it already ends so (any case).
std::filesystem::path LogFilePathFor(const std::string& chosen);

// Writes the lines, each in UTF-8 followed by CR LF, without a byte-order mark, through a temporary file
// renamed over the target. False with the reason in error when it cannot be written.
bool WriteLogReport(const std::filesystem::path& path, const std::vector<std::string>& lines,
                    std::string& error);

} // namespace velquin
