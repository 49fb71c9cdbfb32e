// Fuzzes the unwrapping of Apple Mail's .emlx files: any bytes, as a whole file and as a ".partial.emlx"
// whose attachments lie in the Attachments tree beside its Messages folder, give a message or an error
// that says why, never both; a whole file reads as the bytes split in memory do, and a partial one gets
// back at most the attachment files that are there.
#include "FuzzSupport.h"
#include "engine/EmlxMessage.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>

using namespace velquin;

namespace
{

// The mailbox: Messages/ for the input, Attachments/7/<part>/ with one file each for parts 2 and 3.
struct Mailbox
{
    Mailbox() : whole("Messages")
    {
        std::filesystem::create_directories(whole.Path());
        for (const char* part : {"2", "3"})
        {
            const std::filesystem::path folder = whole.Folder() / "Attachments" / "7" / part;
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "a.txt", std::ios::binary) << "attached text " << part << "\n";
        }
    }
    std::filesystem::path Write(const char* name, const uint8_t* data, size_t size) const
    {
        const std::filesystem::path path = whole.Path() / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            std::abort();
        return path;
    }
    fuzz::FuzzInputFile whole; // its Path() is the Messages folder
};

constexpr size_t kAttachmentBytes = 2 * 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Mailbox mailbox;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    EmlxMessage memory;
    std::string memoryError;
    const bool split = UnwrapEmlx(bytes, memory, memoryError);
    if (split != memoryError.empty())
        std::abort();
    if (split && memory.strMessage.size() + memory.strPlist.size() > size)
        std::abort();

    EmlxMessage file;
    std::string fileError;
    const bool read = ReadEmlxFile(mailbox.Write("7.emlx", data, size), file, fileError);
    if (read != split || (read && (file.strMessage != memory.strMessage || !fileError.empty())))
        std::abort();

    // The parts put back are those files, each encoded once: a base64 part grows by 4/3 and its line ends.
    EmlxMessage partial;
    std::string partialError;
    if (ReadEmlxFile(mailbox.Write("7.partial.emlx", data, size), partial, partialError) != split)
        std::abort();
    if (split && partial.strMessage.size() > memory.strMessage.size() * 2 + kAttachmentBytes * 2 + 4096)
        std::abort();
    return 0;
}
