// The text of a JSON document handed to nlohmann's parser byte by byte, repaired just ahead of the parser
// where the JSON grammar allows a value that the parser refuses and would end the whole read on.
#pragma once

#include "records/ItemRepair.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace velquin
{

// A byte that may stand in a JSON number: a digit, a sign, a point or an exponent's letter.
bool IsJsonNumberByte(char c);
// A value's text as the repair notes show it: its first 40 bytes (whole characters), "..." when cut.
std::string ShownJsonText(std::string_view text);

// Two repairs, each keeping the length of the text, so that every offset stays that of the file:
//  - a \u escape of half a UTF-16 surrogate pair without its other half (RFC 8259 8.2 lets a string hold
//    one) becomes \uFFFD, the replacement character;
//  - a number past the range of a double (1e400; RFC 8259 6 sets no range) becomes null, padded with
//    spaces to its length.
// The parser reads each byte once, in order (nlohmann's iterator input does), and this looks at each once
// as it goes, a few bytes ahead at most (an escape pair, a number), so the cost is one pass however the
// text is built. What it repaired since the last TakePending waits there for the reader, who names it with
// the value it was found in: the lone surrogates as one record (how many, where the first few are), the
// number as its offset and text.
class RepairingJsonInput
{
public:
    // text is repaired in place while the parser reads it.
    explicit RepairingJsonInput(std::string& text) : m_text(text) {}
    RepairingJsonInput(const RepairingJsonInput&) = delete;
    RepairingJsonInput& operator=(const RepairingJsonInput&) = delete;

    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;

        Iterator(RepairingJsonInput* input, size_t at) : m_pInput(input), m_nAt(at) {}
        char operator*() const { return m_pInput->At(m_nAt); }
        Iterator& operator++()
        {
            ++m_nAt;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_nAt;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_nAt == other.m_nAt; }

    private:
        RepairingJsonInput* m_pInput;
        size_t m_nAt;
    };
    Iterator begin() { return {this, 0}; }
    Iterator end() { return {this, m_text.size()}; }

    // The offset just past the last byte the parser has read.
    size_t Read() const { return m_nRead; }

    struct Pending
    {
        // The lone surrogates, as one record whose detail is the first escape as written; nCount 0: none.
        ItemRepair surrogates{RepairCode::LoneSurrogate, std::string(), kNoRepairOffset, 0};
        uint64_t nNumberAt = kNoRepairOffset; // a number read as null; kNoRepairOffset: none
        std::string strNumber;                // its text, cut to a few dozen bytes
    };
    // The repairs made since the last call; none are kept.
    Pending TakePending();

private:
    char At(size_t at);
    // What begins at the byte: looked at once, in order.
    void Look(size_t at);
    // The length of the escape at the backslash; a lone surrogate is repaired.
    size_t Escape(size_t at);
    // The length of the number that begins at the byte; one past a double's range is repaired.
    size_t Number(size_t at);

    std::string& m_text;
    size_t m_nRead = 0;
    size_t m_nLookFrom = 0; // the bytes before it were looked at with an escape or a number
    bool m_bInString = false;
    Pending m_pending;
};

} // namespace velquin
