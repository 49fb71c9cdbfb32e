// The small pictures of the mail grid and the scan list: the row strip (an open envelope for every mail,
// a sheet with an empty box for an open task and with a tick for a completed one, a paper clip for items
// with attachments) drawn at the grid's image size.
#pragma once

class wxImageList;
class wxListCtrl;

namespace velquin
{

// Indexes of the row strip.
inline constexpr int kRowImageOpenEnvelope = 3;
inline constexpr int kRowImageTask = 5;
inline constexpr int kRowImageTaskDone = 6;
inline constexpr int kRowImagePaperClip = 9;
// Indexes of the header pictures, which follow the 22 row pictures in the same list (the list header
// draws its pictures from the list's own): a page, an exclamation mark, a paper clip, a flag, a bin.
inline constexpr int kHeaderImagePage = 22;
inline constexpr int kHeaderImageImportance = 23;
inline constexpr int kHeaderImagePaperClip = 24;

// The row size of the grids' pictures for the display scale in percent: 24 pixels at 150 % and
// more, else 16.
int GridImageSize(int displayScale);

// The row strip of 22 pictures, then the five header pictures, at size x size pixels; the caller takes
// ownership.
wxImageList* MakeRowImages(int size);

// The header picture of the grids' first three columns (Importance, Message Type, Attachment); -1 for
// the text columns.
int HeaderImageOfColumn(int column);
// Shows the picture in the column's header (-1: none).
void SetColumnImage(wxListCtrl& list, int column, int image);

} // namespace velquin
