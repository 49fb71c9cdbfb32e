// The folded text lines of vCard and iCalendar: line ends LF, CR LF, CR CR LF (written by some phones)
// or a lone CR; a line that begins with a space or a tab continues the line before it, that one blank
// removed, also across empty lines between them. Unfolding works on the bytes, before any decoding, so
// a fold inside a UTF-8 sequence joins it again. A leading byte order mark is skipped and blank lines
// are passed over.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velquin
{

class CFoldedLineReader
{
public:
    // The text must outlive the reader.
    CFoldedLineReader(std::string_view text, size_t maxLineBytes);

    struct Line
    {
        std::string_view text; // the unfolded line; a view of the input or of the reader's own buffer,
                               // valid until the next call
        size_t nOffset = 0;    // of its first byte
    };

    // The next line that is not blank; false at the end of the text. A line longer than maxLineBytes once
    // unfolded is skipped, and tooLong is told its offset and a description.
    bool Next(Line& line, const std::function<void(size_t offset, std::string detail)>& tooLong);

    // The next physical line as it stands, folds not joined (a quoted-printable soft break continues
    // on the next line whatever it begins with); empty at the end.
    std::string_view NextPhysical();

    bool AtEnd() const { return m_pos >= m_text.size(); }

private:
    std::string_view ReadPhysical(size_t& offset) const;

    std::string_view m_text;
    size_t m_nMaxLineBytes;
    size_t m_pos = 0;
    std::string m_unfolded;
};

} // namespace velquin
