// The rules of the start dialog that decide what is converted, without the dialog: Convert's check of
// the choice and the selection it leaves in the state with its resume text, the found files taken into
// the file grid, and a chosen file's row.
#pragma once

#include "frame/SelectedFilesGridModel.h"
#include "state/ConversionState.h"

#include <string>

namespace velquin
{

enum class ConvertRefusal
{
    None,      // the selection is in the state
    NoClient,  // no mail client is chosen
    NoMailbox, // nothing to convert: no ticked file, no path, or the no-default-path text
};

// Convert: with a file list (m_bUseFileList, or a file chosen with Select File while the grid has rows)
// the ticked rows become m_arrSelectedFiles; otherwise m_strSelectedPath is the source. On success the
// state holds the client code (m_nEmailClient), the selection and its resume text (m_strSettingsXml);
// on a refusal the resume text is empty and the chosen files are cleared.
ConvertRefusal ApplyConvert(ConversionState& state, int clientPosition, const SelectedFilesGridModel& grid);

// Takes the search's found files into the grid, unticked: files of size 0 and paths listed already are
// skipped. Returns the number of rows added; the found files are emptied.
int ListFoundFiles(ConversionState& state, SelectedFilesGridModel& grid);

// Select File's row for the chosen path: added ticked with its size text when the file can be read and
// is not listed yet. False when nothing was added.
bool AddChosenFileRow(ConversionState& state, SelectedFilesGridModel& grid);

} // namespace velquin
