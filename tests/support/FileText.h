// Whole files for the tests' checks.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velquin::test
{

// The file's bytes as they stand; empty when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes the bytes as the whole file.
inline void WriteFileText(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace velquin::test
