// The resume file Setting.xml: the chosen client, folder and files of a conversion, written so that a
// later run can take up the same selection, and read back once.
//
// The text is one line: <Details><EmailClient>code</EmailClient> and either <FilePath>folder</FilePath>
// or an empty <FilePath></FilePath> followed by <Files> with one <Filesdetail xml:space="preserve"
// FileName="path"  /> per file. Paths are escaped (&, <, >, and both quotes), so a path can neither break
// the file nor add attributes; older files that hold paths unescaped are still read.
#pragma once

#include "state/ConversionState.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velquin
{

inline constexpr const char* kSettingsFileName = "Setting.xml";

// The text for a folder (or single file) selection, or, when files is given, for a list of files.
std::string BuildSettingsXml(int clientCode, const std::string& folder,
                             const std::vector<std::string>* files = nullptr);

// &, <, >, " and ' as XML entities, tab, LF and CR as character references.
std::string EscapeXmlText(const std::string& text);

struct ResumeSelection
{
    std::optional<int> nClientCode; // none when EmailClient is missing
    std::string strFolder;          // FilePath, when not empty
    std::vector<std::string> arrFiles;
    // A folder or at least one file was found: the selection can be taken up.
    bool Taken() const { return !strFolder.empty() || !arrFiles.empty(); }
};

// Reads the text of a resume file (a trailing zero byte is ignored). EmailClient's first two characters
// give the code (0 when they hold no number); FilePath and Files are looked for in that order, each
// after the one before. A text that is not XML at all is read by the fixed layout the file has always
// had, so an older file whose paths were written unescaped still gives them back.
ResumeSelection ReadSettingsXml(const std::string& bytes);

// Puts a selection into the state: the client flags of its code (ApplyClientCode), the folder with
// m_bFilesChosen 0, the files with m_bFilesChosen 1 and m_bUseFileList 1. The chosen path and files
// are emptied first.
void ApplyResumeSelection(ConversionState& state, const ResumeSelection& selection);

// The file's place: the folder and "Setting.xml".
std::filesystem::path SettingsFilePath(const std::filesystem::path& folder);

// Writes the text, UTF-8 with the zero byte that has always ended it, replacing an older file; false when
// it cannot be written or folder is empty (nothing half-written is left, an older file stays whole).
bool WriteSettingsFile(const std::filesystem::path& folder, const std::string& text);

} // namespace velquin
