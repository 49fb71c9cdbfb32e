// The string table: every text the program shows, by id, exactly as it has always read. A ribbon
// command's string holds its label, then a line feed and its tooltip.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// Ids of the strings that code refers to by name. The numbers are the table's own.
enum StringId : int
{
    IDS_OLE_INIT_FAILED = 100,
    IDS_ALREADY_RUNNING = 145,
    IDS_STOP_QUESTION = 147,
    IDS_LOADING_ALL_ITEMS = 151,
    IDS_LOADING_ITEM = 153,
    IDS_INVALID_FILE = 173,
    IDS_STOP_PROCESS_CAPTION = 190,
    IDS_INVALID_FILE_CAPTION = 239,
    IDS_INVALID_PROFILE_CAPTION = 267,
    IDS_INVALID_PROFILE = 268,
    IDS_NO_FILE_FOUND_CAPTION = 396,
    IDS_NO_FILE_FOUND = 397,
    IDS_CHOOSE_CLAWS_FOLDER = 60201,
    IDS_CHOOSE_SYLPHEED_FOLDER = 60202,
    IDS_CHOOSE_OPERA_FOLDER = 60203,
    IDS_CHOOSE_MOZILLA_FOLDER = 60204,
};

// The text of a string id; empty for an id the table does not hold.
std::string_view GetResourceString(int id);

// True when the table holds the id.
bool HasResourceString(int id);

// Every id in table order (the table's own test checks it is sorted and free of repeats).
std::vector<int> AllResourceStringIds();

} // namespace velquin
