// The facts that tests/store_items/msg_item_facts.py (olefile and msgconvert, readers that are not ours)
// reads from every .msg file under a folder: one "subject<TAB>fact" line each.
#pragma once

#include "support/RunTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace velquin::test
{

inline std::multiset<std::string> MsgItemFacts(const std::filesystem::path& folder)
{
    const std::filesystem::path script =
        std::filesystem::path(VELQUIN_SOURCE_DIR) / "tests" / "store_items" / "msg_item_facts.py";
    // olefile is Debian's package for the system interpreter.
    const ToolOutput facts = RunTool("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(folder));
    EXPECT_EQ(facts.m_nExit, 0) << facts.m_strOut;
    std::multiset<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = facts.m_strOut.find('\n', start)) != std::string::npos; start = end + 1)
        lines.insert(facts.m_strOut.substr(start, end - start));
    return lines;
}

} // namespace velquin::test
