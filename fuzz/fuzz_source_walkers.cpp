// Fuzzes the folder walkers of the other mail clients' sources: the input describes a folder tree (its
// folders and files with their bytes), which is made in a private folder; then the scans of Claws Mail,
// Apple Mail, Opera and Mozilla Mail, Mac MBOX and the MBX clients (standard and Mulberry layouts) walk
// it, and the message-file listings read every folder. Every node they make and every file they list
// lies inside the chosen folder, and a listed file is a regular file.
//
// Input: records split at NUL bytes; each record is a kind byte ('d' folder, anything else a file), a
// relative path up to the first line feed, then the file's bytes. Path parts are made safe (no "." or
// "..", no separators or control characters, at most 40 bytes) and at most 6 deep; at most 48 records.
#include "FuzzSupport.h"
#include "scan/MailSources.h"
#include "sources/CClawsMail.h"
#include "sources/CMacLiveMail.h"
#include "sources/CMacMBOX.h"
#include "sources/CMbxFile.h"
#include "sources/COperaMail.h"
#include "sources/MessageFolderTree.h"
#include "state/MailClientTable.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

std::string SafePart(std::string_view part)
{
    std::string safe;
    for (char c : part.substr(0, 40))
        safe += (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == 0x7F) ? '_' : c;
    return safe.empty() || safe == "." || safe == ".." ? "_" : safe;
}

// Makes the tree of the input below root; the folders made, root first.
std::vector<fs::path> MakeTree(const fs::path& root, std::string_view input)
{
    std::vector<fs::path> folders{root};
    size_t records = 0;
    for (size_t at = 0; at <= input.size() && records < 48; ++records)
    {
        const size_t end = std::min(input.find('\0', at), input.size());
        const std::string_view record = input.substr(at, end - at);
        at = end + 1;
        if (record.empty())
            continue;
        const size_t lineEnd = std::min(record.find('\n'), record.size());
        const std::string_view path = record.substr(1, lineEnd - 1);
        fs::path target = root;
        size_t depth = 0;
        for (size_t from = 0; from <= path.size() && depth < 6; ++depth)
        {
            const size_t slash = std::min(path.find('/', from), path.size());
            target /= SafePart(path.substr(from, slash - from));
            from = slash + 1;
        }
        std::error_code ec;
        if (record[0] == 'd')
        {
            fs::create_directories(target, ec);
            if (!ec)
                folders.push_back(target);
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec || fs::is_directory(target, ec))
            continue;
        std::ofstream(target, std::ios::binary | std::ios::trunc)
            << record.substr(std::min(lineEnd + 1, record.size()));
    }
    return folders;
}

bool Inside(const std::string& path, const std::string& root)
{
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

void CheckFiles(const std::vector<std::string>& files, const std::string& root)
{
    for (const std::string& file : files)
    {
        std::error_code ec;
        if (!Inside(file, root) || !fs::is_regular_file(fs::symlink_status(file, ec)))
            std::abort();
    }
}

template <typename Source>
void Scan(const std::string& root, void (*choose)(SourceSelection&))
{
    ConversionState state;
    fuzz::NodeFrame frame;
    state.m_selection.m_strSelectedPath = root;
    choose(state.m_selection);
    SourceOnState<Source>(state, frame).StartScan(root);
    for (const std::string& path : frame.paths)
        if (!path.empty() && !Inside(path, root))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::FuzzInputFile work("root");
    const fs::path root = work.Path();
    const std::vector<fs::path> folders =
        MakeTree(root, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string rootText = root.string();

    Scan<CClawsMail>(rootText, [](SourceSelection& s) { s.m_nChosenClient = kClientClawsMail; });
    Scan<CMacLiveMail>(rootText, [](SourceSelection& s) { s.m_nChosenClient = kClientAppleMail; });
    Scan<COperaMail>(rootText, [](SourceSelection& s) { s.m_nChosenClient = kClientOperaMail; });
    Scan<COperaMail>(rootText, [](SourceSelection& s) { s.m_nChosenClient = kClientMozillaMail; });
    Scan<CMacMBOX>(rootText, [](SourceSelection& s) { s.m_nChosenClient = kClientEntourage; });
    Scan<CMbxFile>(rootText, [](SourceSelection& s) { s.m_nChosenClient = kClientPocoMail; });
    Scan<CMbxFile>(rootText,
                   [](SourceSelection& s)
                   {
                       s.m_nChosenClient = kClientMulberry;
                       s.m_bSecondaryClient = 1;
                   });

    for (const fs::path& folder : folders)
    {
        const std::string path = folder.string();
        CheckFiles(CClawsMail::ListMessageFiles(path), rootText);
        CheckFiles(CMacLiveMail::ListEmlxFiles(path), rootText);
        CheckFiles(COperaMail::FindFiles(path, false).arrMail, rootText);
        CheckFiles(COperaMail::FindFiles(path, true).arrMail, rootText);
        for (const std::string& name : SubFolderNames(path))
            if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
                std::abort();
    }
    return 0;
}
