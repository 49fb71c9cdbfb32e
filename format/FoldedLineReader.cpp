// Physical lines and their unfolding.
#include "format/FoldedLineReader.h"

#include "platform/AsciiText.h"

namespace velquin
{

CFoldedLineReader::CFoldedLineReader(std::string_view text, size_t maxLineBytes)
    : m_text(text), m_nMaxLineBytes(maxLineBytes)
{
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
        m_pos = 3;
}

std::string_view CFoldedLineReader::ReadPhysical(size_t& offset) const
{
    const size_t start = offset;
    size_t end = start;
    while (end < m_text.size() && m_text[end] != '\n' && m_text[end] != '\r')
        ++end;
    offset = end;
    // CR CR LF, CR LF, LF and a lone CR each end one line.
    while (offset < m_text.size() && m_text[offset] == '\r')
        ++offset;
    if (offset < m_text.size() && m_text[offset] == '\n')
        ++offset;
    return m_text.substr(start, end - start);
}

std::string_view CFoldedLineReader::NextPhysical()
{
    return ReadPhysical(m_pos);
}

bool CFoldedLineReader::Next(Line& line, const std::function<void(size_t, std::string)>& tooLong)
{
    while (m_pos < m_text.size())
    {
        const size_t start = m_pos;
        std::string_view first = ReadPhysical(m_pos);
        // A continuation with no line before it (at the start of the text) stands on its own.
        if (!first.empty() && (first.front() == ' ' || first.front() == '\t'))
            first.remove_prefix(1);
        size_t length = first.size();
        bool unfolded = false, overLimit = length > m_nMaxLineBytes;
        while (true)
        {
            // Empty lines before a continuation belong to the fold: old Mozilla calendars wrote each
            // property as its name, an empty line and " :value", and readers take the three as one line.
            size_t next = m_pos;
            while (next < m_text.size() && (m_text[next] == '\r' || m_text[next] == '\n'))
                ++next;
            if (next >= m_text.size() || (m_text[next] != ' ' && m_text[next] != '\t'))
                break;
            m_pos = next;
            const std::string_view part = ReadPhysical(m_pos).substr(1);
            length += part.size();
            overLimit = overLimit || length > m_nMaxLineBytes;
            if (overLimit)
                continue;
            if (!unfolded)
                m_unfolded.assign(first);
            unfolded = true;
            m_unfolded.append(part);
        }
        if (overLimit)
        {
            tooLong(start, std::string(first.substr(0, 40)) + "... (" + std::to_string(length) + " bytes)");
            continue;
        }
        line.text = unfolded ? std::string_view(m_unfolded) : first;
        line.nOffset = start;
        if (!TrimAsciiView(line.text).empty())
            return true;
    }
    return false;
}

} // namespace velquin
