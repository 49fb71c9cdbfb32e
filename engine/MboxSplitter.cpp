// The streaming mbox cutter: window reads, a memmem search for "\nFrom ", the From_ line rule and the
// hold-back of undecided bytes at window edges.
#include "engine/MboxSplitter.h"

#include "platform/InputFolder.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velquin
{

namespace
{

// A separator can only be decided once its line and the start of the next line are in the buffer, so
// at most this many bytes are ever carried from one window into the next.
constexpr size_t kMaxCarry = MboxSplitter::kMaxFromLineLength + MboxSplitter::kMaxHeaderNameLength + 16;
constexpr std::string_view kNeedle = "\nFrom ";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first of the candidate positions in mask (bit i: p + i has a line end before an "F") where the
// whole needle stands; null when none does.
inline const char* FirstNeedleAt(const char* p, unsigned mask, const char* needle)
{
    for (; mask; mask &= mask - 1)
    {
        const char* at = p + __builtin_ctz(mask);
        if (std::memcmp(at, needle, kNeedle.size()) == 0)
            return at;
    }
    return nullptr;
}

#if defined(__GNUC__) && defined(__x86_64__)
// The AVX2 form of the loop below, 32 line end positions at a time, for the processors that have it
// (chosen at run time: the program is built for every x86-64). Gives the hit, or null with *done the bytes
// it has looked through.
__attribute__((target("avx2"))) const char* FindLineStartFromAvx2(const char* p, size_t n, const char* needle,
                                                                  size_t* done)
{
    size_t i = 0;
    const __m256i lf = _mm256_set1_epi8(needle[0]);
    const __m256i f = _mm256_set1_epi8('F');
    for (; i + 32 + kNeedle.size() <= n; i += 32)
    {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
        const auto mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, f))));
        if (const char* hit = mask ? FirstNeedleAt(p + i, mask, needle) : nullptr)
            return hit;
    }
    *done = i;
    return nullptr;
}
#endif

// The first line end followed by "From " in [p, p + n), or nullptr. The hot loop of the cutter: with
// SSE2 it tests 16 line end positions at a time for an "F" after them (AVX2: 32), which is what lets the
// cut run at page-cache speed.
const char* FindLineStartFrom(const char* p, size_t n, char lineEnd)
{
    char needle[kNeedle.size()];
    std::memcpy(needle, kNeedle.data(), kNeedle.size());
    needle[0] = lineEnd;
    size_t i = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
    {
        if (const char* hit = FindLineStartFromAvx2(p, n, needle, &i))
            return hit;
    }
#endif
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(lineEnd);
    const __m128i f = _mm_set1_epi8('F');
    for (; i + 16 + kNeedle.size() <= n; i += 16)
    {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, lf), _mm_cmpeq_epi8(b, f))));
        if (const char* hit = mask ? FirstNeedleAt(p + i, mask, needle) : nullptr)
            return hit;
    }
#endif
    const void* hit = n > i ? ::memmem(p + i, n - i, needle, kNeedle.size()) : nullptr;
    return static_cast<const char*>(hit);
}

enum class LineKind
{
    No,
    Yes,
    NeedsHeaderAfter, // "From ADDRESS" alone: a separator only when a header line follows
};

bool EqualsIgnoreCase3(std::string_view token, const char* names)
{
    // names: a run of three-letter names
    if (token.size() != 3)
        return false;
    for (const char* n = names; *n; n += 3)
    {
        bool same = true;
        for (int i = 0; i < 3 && same; ++i)
            same = (token[i] | 0x20) == (n[i] | 0x20);
        if (same)
            return true;
    }
    return false;
}

bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int ToNumber(std::string_view s)
{
    int n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

bool IsWeekday(std::string_view t)
{
    return EqualsIgnoreCase3(t, "MonTueWedThuFriSatSun");
}
bool IsMonth(std::string_view t)
{
    return EqualsIgnoreCase3(t, "JanFebMarAprMayJunJulAugSepOctNovDec");
}
bool IsDay(std::string_view t)
{
    return t.size() <= 2 && AllDigits(t) && ToNumber(t) >= 1 && ToNumber(t) <= 31;
}
bool IsYear(std::string_view t)
{
    return t.size() == 4 && AllDigits(t);
}

bool IsTime(std::string_view t)
{
    // H:MM, HH:MM or HH:MM:SS
    size_t colon = t.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2)
        return false;
    std::string_view h = t.substr(0, colon), rest = t.substr(colon + 1);
    if (!AllDigits(h) || ToNumber(h) > 23 || rest.size() < 2 || !AllDigits(rest.substr(0, 2)) ||
        ToNumber(rest.substr(0, 2)) > 59)
        return false;
    if (rest.size() == 2)
        return true;
    return rest.size() == 5 && rest[2] == ':' && AllDigits(rest.substr(3)) && ToNumber(rest.substr(3)) <= 60;
}

bool IsZone(std::string_view t)
{
    if (t.size() == 5 && (t[0] == '+' || t[0] == '-'))
        return AllDigits(t.substr(1));
    return !t.empty() && t.size() <= 5 &&
           std::all_of(t.begin(), t.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

// Splits at blanks; a sender in double quotes may hold blanks. At most 24 tokens: a From_ line with
// more is not a mailer's.
size_t Tokenize(std::string_view s, std::string_view* tokens, size_t max)
{
    size_t count = 0, i = 0;
    while (i < s.size() && count < max)
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i >= s.size())
            break;
        size_t start = i;
        if (s[i] == '"' && count == 0)
        {
            size_t close = s.find('"', i + 1);
            i = close == std::string_view::npos ? s.size() : close + 1;
        }
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        tokens[count++] = s.substr(start, i - start);
    }
    return count;
}

// SENDER... WEEKDAY MONTH DAY TIME [ZONE [ZONE]] YEAR [anything]
bool HasSenderAndDate(std::string_view rest)
{
    std::string_view t[24];
    size_t n = Tokenize(rest, t, 24);
    for (size_t i = 1; i + 4 < n; ++i)
    {
        if (!IsWeekday(t[i]) || !IsMonth(t[i + 1]) || !IsDay(t[i + 2]) || !IsTime(t[i + 3]))
            continue;
        size_t j = i + 4;
        while (j < n && j < i + 6 && !IsYear(t[j]) && IsZone(t[j]))
            ++j;
        if (j < n && IsYear(t[j]))
            return true;
    }
    return false;
}

// A line rule 2 refused that still reads like a message's first line: its sender is an address, or it
// carries a time and a year (a date stamp in a form the rule does not know).
bool LooksLikeFromLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string_view t[24];
    const size_t n = Tokenize(line.substr(5), t, 24);
    if (n > 0 && t[0].find('@') != std::string_view::npos)
        return true;
    bool time = false, year = false;
    for (size_t i = 0; i < n; ++i)
    {
        time = time || IsTime(t[i]);
        year = year || IsYear(t[i]);
    }
    return time && year;
}

LineKind ClassifyFromLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string_view rest = line.substr(5);
    if (rest.empty() || rest == "-" || rest.starts_with("- ") || rest.starts_with("??"))
        return LineKind::Yes;
    if (HasSenderAndDate(rest))
        return LineKind::Yes;
    if (rest.find_first_of(" \t") == std::string_view::npos && rest.find('@') != std::string_view::npos)
        return LineKind::NeedsHeaderAfter;
    return LineKind::No;
}

enum class HeaderStart
{
    Yes,
    No,
    Unknown, // ran out of bytes before the colon
};

// A header field line begins with a name of printable characters other than ":" and then ":".
HeaderStart StartsWithHeaderName(std::string_view next)
{
    size_t limit = std::min(next.size(), MboxSplitter::kMaxHeaderNameLength + 1);
    for (size_t i = 0; i < limit; ++i)
    {
        unsigned char c = static_cast<unsigned char>(next[i]);
        if (c == ':')
            return i > 0 ? HeaderStart::Yes : HeaderStart::No;
        if (c <= 32 || c >= 127)
            return HeaderStart::No;
    }
    return limit > MboxSplitter::kMaxHeaderNameLength ? HeaderStart::No : HeaderStart::Unknown;
}

} // namespace

MboxSplitter::MboxSplitter(Options options) : m_options(options)
{
    if (m_options.nWindowSize == 0)
        m_options.nWindowSize = 1;
}

MboxSplitter::~MboxSplitter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MboxSplitter::Open(const std::filesystem::path& path)
{
    int error = 0;
    m_fd = OpenInputFile(path, m_options.bFollowLink, error);
    if (m_fd < 0)
    {
        m_error = {ErrorCode::OpenFailed, 0, error};
        m_bDone = true;
        return false;
    }
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_buffer.resize(m_options.nWindowSize + kMaxCarry);
    return true;
}

void MboxSplitter::OpenMemory(const char* data, size_t size)
{
    m_bMemory = true;
    m_pMemory = data;
    m_nMemorySize = size;
    m_buffer.resize(m_options.nWindowSize + kMaxCarry);
}

bool MboxSplitter::IsSeparatorLine(std::string_view line, std::string_view nextLine)
{
    if (!line.starts_with("From "))
        return false;
    LineKind kind = ClassifyFromLine(line);
    if (kind == LineKind::NeedsHeaderAfter)
        return StartsWithHeaderName(nextLine) == HeaderStart::Yes;
    return kind == LineKind::Yes;
}

bool MboxSplitter::StartsWithHeaderField(std::string_view text)
{
    return StartsWithHeaderName(text) == HeaderStart::Yes;
}

// Keeps m_buffer[keepFrom, m_nLength) at the front and appends one window.
bool MboxSplitter::Refill(size_t keepFrom)
{
    size_t carry = m_nLength - keepFrom;
    assert(carry <= kMaxCarry);
    if (m_buffer.size() < carry + m_options.nWindowSize)
        m_buffer.resize(carry + m_options.nWindowSize); // never needed while the carry bound holds
    if (carry > 0 && keepFrom > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + keepFrom, carry);
    m_nBase += static_cast<int64_t>(keepFrom);
    m_nScan = m_nScan > keepFrom ? m_nScan - keepFrom : 0;
    m_nLength = carry;

    char* dst = m_buffer.data() + m_nLength;
    size_t want = m_options.nWindowSize;
    ssize_t got;
    if (m_bMemory)
    {
        got = static_cast<ssize_t>(std::min(want, m_nMemorySize - m_nMemoryPos));
        if (got > 0)
            std::memcpy(dst, m_pMemory + m_nMemoryPos, static_cast<size_t>(got));
        m_nMemoryPos += static_cast<size_t>(got);
    }
    else
    {
        do
            got = ::read(m_fd, dst, want);
        while (got < 0 && errno == EINTR);
    }
    if (got < 0)
    {
        m_error = {ErrorCode::ReadFailed, m_nBytesRead, errno};
        return false;
    }
    if (got == 0)
        m_bEof = true;
    m_nLength += static_cast<size_t>(got);
    m_nBytesRead += got;
    return true;
}

MboxSplitter::Verdict MboxSplitter::Classify(size_t pos) const
{
    const char* p = m_buffer.data() + pos;
    size_t n = m_nLength - pos;
    const char* nl = static_cast<const char*>(std::memchr(p, m_cLineEnd, std::min(n, kMaxFromLineLength)));
    if (!nl && n >= kMaxFromLineLength)
        return Verdict::NotSeparator;
    if (!nl && !m_bEof)
        return Verdict::NeedMore;
    size_t lineLength = nl ? static_cast<size_t>(nl - p) : n;
    const std::string_view line(p, lineLength);
    LineKind kind = ClassifyFromLine(line);
    if (kind == LineKind::Yes)
        return Verdict::Separator;
    // Only a line that reads like a message start needs the next line: the address-only form to be a
    // separator, any other to be reported as one kept in its message.
    if (kind == LineKind::No && !LooksLikeFromLine(line))
        return Verdict::NotSeparator;
    if (!nl)
        return Verdict::NotSeparator; // the last line of the file starts nothing
    std::string_view next(nl + 1, n - lineLength - 1);
    switch (StartsWithHeaderName(next))
    {
    case HeaderStart::Yes:
        return kind == LineKind::NeedsHeaderAfter ? Verdict::Separator : Verdict::Suspect;
    case HeaderStart::No:
        return Verdict::NotSeparator;
    case HeaderStart::Unknown:
        break;
    }
    return m_bEof ? Verdict::NotSeparator : Verdict::NeedMore;
}

void MboxSplitter::Reject(int64_t offset, size_t pos)
{
    // Every line found before the next separator belongs to the message that began at m_nMessageStart.
    if (!m_arrRejected.empty() && m_arrRejected.back().nOffset >= m_nMessageStart)
    {
        RejectedLine& first = m_arrRejected.back();
        ItemRepair counted{RepairCode::FromLineJoined,
                           {},
                           uint64_t(first.nOffset),
                           first.nCount,
                           std::move(first.arrMorePlaces)};
        CountRepairAgain(counted, {RepairCode::FromLineJoined, {}, uint64_t(offset)});
        first.nCount = counted.nCount;
        first.arrMorePlaces = std::move(counted.arrMorePlaces);
        return;
    }
    std::string text;
    for (size_t i = pos; i < m_nLength && text.size() < kMaxRejectedLineText; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(m_buffer[i]);
        if (c == '\n' || c == '\r')
            break;
        text += c < 0x20 || c == 0x7F ? '?' : char(c);
    }
    m_arrRejected.push_back({offset, std::move(text)});
}

bool MboxSplitter::DecideLineEnd()
{
    // Only the first kMaxCarry bytes decide, whatever the window size, so that every window size cuts
    // a file alike: a CR deep in a long first line must not make a LF-ended file CR-ended.
    const size_t limit = std::min(m_nLength, kMaxCarry);
    for (size_t i = 0; i < limit; ++i)
    {
        const char c = m_buffer[i];
        if (c == '\n')
        {
            m_cLineEnd = '\n';
            return true;
        }
        if (c != '\r')
            continue;
        if (i + 1 < m_nLength || m_bEof)
        {
            m_cLineEnd = i + 1 < m_nLength && m_buffer[i + 1] == '\n' ? '\n' : '\r';
            return true;
        }
        return false; // a CR at the end of what was read: the next byte tells
    }
    // Without a line end in the first bytes that can be held back, the file is taken as LF-ended.
    if (m_bEof || m_nLength >= kMaxCarry)
    {
        m_cLineEnd = '\n';
        return true;
    }
    return false;
}

bool MboxSplitter::FindNextSeparator(int64_t& offset)
{
    for (;;)
    {
        if (m_options.pStop && m_options.pStop->load(std::memory_order_relaxed))
        {
            m_bStopped = true;
            return false;
        }
        if (!m_cLineEnd && !DecideLineEnd())
        {
            if (!Refill(0))
                return false;
            continue;
        }
        if (!m_bStartChecked)
        {
            // The first line has no line feed before it; a byte order mark may stand in front of it.
            if (m_nLength < kByteOrderMark.size() + 5 && !m_bEof)
            {
                if (!Refill(0))
                    return false;
                continue;
            }
            std::string_view head(m_buffer.data(), m_nLength);
            size_t start = head.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
            if (head.substr(start).starts_with("From "))
            {
                Verdict v = Classify(start);
                if (v == Verdict::NeedMore)
                {
                    if (!Refill(0))
                        return false;
                    continue;
                }
                m_bStartChecked = true;
                if (v == Verdict::Separator)
                {
                    ++m_nSeparators;
                    offset = static_cast<int64_t>(start);
                    return true;
                }
                if (v == Verdict::Suspect)
                    Reject(static_cast<int64_t>(start), start);
            }
            m_bStartChecked = true;
        }

        const char* hit = m_nLength > m_nScan
                              ? FindLineStartFrom(m_buffer.data() + m_nScan, m_nLength - m_nScan, m_cLineEnd)
                              : nullptr;
        if (hit)
        {
            size_t lf = static_cast<size_t>(hit - m_buffer.data());
            Verdict v = Classify(lf + 1);
            if (v == Verdict::NeedMore)
            {
                if (!Refill(lf))
                    return false;
                continue;
            }
            m_nScan = lf + 1;
            int64_t at = m_nBase + static_cast<int64_t>(lf + 1);
            if (v == Verdict::Separator)
            {
                ++m_nSeparators;
                offset = at;
                return true;
            }
            if (v == Verdict::Suspect)
                Reject(at, lf + 1);
            continue;
        }
        if (m_bEof)
            return false;
        // The last bytes may begin a needle that the next window completes.
        size_t keep =
            std::max(m_nScan, m_nLength >= kNeedle.size() - 1 ? m_nLength - (kNeedle.size() - 1) : 0);
        if (!Refill(keep))
            return false;
    }
}

std::string_view MboxSplitter::Held(int64_t offset) const
{
    if (offset < m_nBase || offset >= m_nBase + static_cast<int64_t>(m_nLength))
        return {};
    const auto at = static_cast<size_t>(offset - m_nBase);
    return {m_buffer.data() + at, m_nLength - at};
}

bool MboxSplitter::Next(FileScanDetail& extent)
{
    while (!m_bDone)
    {
        int64_t at = 0;
        if (FindNextSeparator(at))
        {
            if (m_nSeparators == 1)
                continue; // the first message runs from offset 0 to the next separator
            int64_t end = m_options.endRule == EndRule::BeforeLineFeed ? at - 1 : at;
            extent = {end - m_nMessageStart, m_nMessageStart, {}};
            m_nMessageStart = at;
            return true;
        }
        m_bDone = true;
        if (m_bStopped || m_error.code != ErrorCode::None)
            return false;
        if (m_nSeparators > 0 && m_nMessageStart < m_nBytesRead)
        {
            extent = {m_nBytesRead - m_nMessageStart, m_nMessageStart, {}};
            return true;
        }
        if (m_nSeparators == 0 && m_options.bWholeFileWithoutSeparator && m_nBytesRead > 0)
        {
            extent = {m_nBytesRead, 0, {}};
            return true;
        }
    }
    return false;
}

std::vector<FileScanDetail> MboxSplitter::SplitFile(const std::filesystem::path& path, Options options,
                                                    Error* error, std::vector<RejectedLine>* rejected)
{
    std::vector<FileScanDetail> extents;
    MboxSplitter splitter(options);
    if (splitter.Open(path))
    {
        FileScanDetail extent;
        while (splitter.Next(extent))
            extents.push_back(extent);
    }
    if (error)
        *error = splitter.LastError();
    if (rejected)
        *rejected = splitter.Rejected();
    return extents;
}

ItemRepair MboxSplitter::DescribeRejected(const RejectedLine& line)
{
    return {RepairCode::FromLineJoined,
            "the line \"" + line.strLine + "\" at offset " + std::to_string(line.nOffset) +
                " looks like the start of a message but was kept in the message before it: its sender and "
                "date are not those of a From_ line",
            uint64_t(line.nOffset), line.nCount, line.arrMorePlaces};
}

std::vector<FileScanDetail> MboxSplitter::SplitMemory(std::string_view data, Options options)
{
    std::vector<FileScanDetail> extents;
    MboxSplitter splitter(options);
    splitter.OpenMemory(data.data(), data.size());
    FileScanDetail extent;
    while (splitter.Next(extent))
        extents.push_back(extent);
    return extents;
}

} // namespace velquin
