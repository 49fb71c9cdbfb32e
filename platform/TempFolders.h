// The per-run private folder and the fixed work folders inside it.
//
// Each run makes one folder of its own (mode 0700, mkdtemp under $TMPDIR), removing first those that runs
// killed before they could remove their own, and creates the work folders
// "Orvanta1", "OrvanTemp_MBOX", "Tuvak" and "MBOX.V.6" inside it, so that their fixed names stay while
// no other user can plant or read a file there. A work folder is used only when it is a real directory
// owned by us: a symbolic link or anything else found in its place is refused, never followed.
#pragma once

#include "platform/FileWrite.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace velquin
{

class TempFolders
{
public:
    static TempFolders& Instance();

    // The private folder, made at first use; empty when it cannot be made.
    std::filesystem::path RunFolder();

    // A work folder inside the private folder, created when missing; empty when it cannot be created or
    // something other than our own directory stands at its place.
    std::filesystem::path WorkFolder(const std::string& name);

    // Removes the private folder with everything in it (at exit). The next use makes a new one.
    void RemoveAll();

    // Makes the private folder under another base (tests); the previous one is removed first.
    void SetBase(const std::filesystem::path& base);

private:
    std::mutex m_mutex;
    std::filesystem::path m_base;
    std::filesystem::path m_run;
    int m_lockFd = -1; // the run's lock, held while the run lives
};

// A run folder is named by this prefix and mkdtemp's six characters, and holds a lock file that its run
// keeps locked (flock) while it lives.
inline constexpr const char* kRunFolderPrefix = "velquin-";
inline constexpr const char* kRunLockName = ".run-lock";

// Removes the run folders of this user under base whose run is gone (killed before it could remove its
// own): a folder is taken only when its lock file can be locked. Called before a run makes its folder.
// Returns how many were removed.
int RemoveStaleRunFolders(const std::filesystem::path& base);

// Names of the work folders.
inline constexpr const char* kWorkFolderName = "Orvanta1";
inline constexpr const char* kPreviewFolderName = "OrvanTemp_MBOX";
inline constexpr const char* kSaverFolderName = "Tuvak";
inline constexpr const char* kDownloadFolderName = "MBOX.V.6";

// True when the path lies inside the run's private folder and is not the folder itself: links and ".."
// are resolved first, so that no file outside the run is taken as one of ours to remove.
bool IsInsidePrivateFolder(const std::filesystem::path& path);

// Creates the folder with mode 0700 when missing; true when it is then a directory of ours (not a
// link). Used for every folder that must not be redirected.
bool EnsurePrivateDirectory(const std::filesystem::path& dir);

} // namespace velquin
