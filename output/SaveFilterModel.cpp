// The rules of the "Apply Filter" dialog.
#include "output/SaveFilterModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace velquin
{
namespace
{

// 23:59:59 as a fraction of a day.
constexpr double kEndOfDay = 86399.0 / 86400.0;

} // namespace

bool IsValidSenderAddress(const std::string& text)
{
    if (text.size() < 5 || std::count(text.begin(), text.end(), '@') != 1 ||
        text.find('.') == std::string::npos)
        return false;
    if (text.find('_', text.find('@')) != std::string::npos)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) {
                           return std::isdigit(c) || (c < 0x80 && std::isalpha(c)) || c == '_' || c == '.' ||
                                  c == '@' || c == '-';
                       });
}

CSaveFilterModel::CSaveFilterModel(ConversionState& state) : m_state(state)
{
    m_bAutoSplit = state.m_output.m_bAutoSplitPst != 0;
    m_bDateRange = state.m_filter.m_bDateFilter != 0;
    if (m_bDateRange)
    {
        m_dtFrom = state.m_filter.m_dtFilterFrom;
        // The stored end is the last second of its day; the picker shows the day.
        m_dtTo = OleDate(std::floor(state.m_filter.m_dtFilterTo.Days()));
    }
    for (const std::string& sender : state.m_filter.m_arrExcludedSenders)
        m_arrSenders.push_back({sender, true});
}

bool CSaveFilterModel::SplitEnabled() const
{
    // A new PST, or a PST file appended to; a profile's own store is never split away from its profile. The
    // sticky profile choice of an earlier save does not take the option from a new PST.
    return m_state.m_output.m_nOutputType == kOutputPst &&
           (m_state.m_output.m_bNewPst != 0 || m_state.m_output.m_bSaveToProfile == 0);
}

std::vector<std::string> CSaveFilterModel::AddSenders(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find(';', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> refused;
    for (std::string& part : parts)
    {
        std::transform(part.begin(), part.end(), part.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (IsValidSenderAddress(part))
            m_arrSenders.push_back({part, true});
        else
            refused.push_back(part);
    }
    return refused;
}

CSaveFilterModel::NextResult CSaveFilterModel::Next(const OleDate& from, const OleDate& to)
{
    const OleDate dayFrom(std::floor(from.Days()));
    const OleDate dayTo(std::floor(to.Days()) + kEndOfDay);
    // Checked before anything is written, so a refused range leaves the state as it was.
    if (m_bDateRange && dayTo.Days() < dayFrom.Days())
        return NextResult::DateOrderError;

    // A disabled option keeps the value it showed.
    if (SplitEnabled())
        m_state.m_output.m_bAutoSplitPst = m_bAutoSplit ? 1 : 0;
    m_state.m_filter.m_arrExcludedSenders.clear();
    m_state.m_filter.m_setExcludedSenders.clear();
    for (const SenderRow& row : m_arrSenders)
        if (row.bChecked && m_state.m_filter.m_setExcludedSenders.insert(row.strAddress).second)
            m_state.m_filter.m_arrExcludedSenders.push_back(row.strAddress);
    m_state.m_filter.m_bDateFilter = m_bDateRange ? 1 : 0;
    m_state.m_filter.m_dtFilterFrom = m_bDateRange ? dayFrom : OleDate();
    m_state.m_filter.m_dtFilterTo = m_bDateRange ? dayTo : OleDate();
    m_state.m_filter.m_bApplyFilter = m_bDateRange || !m_state.m_filter.m_arrExcludedSenders.empty() ? 1 : 0;
    return NextResult::Closed;
}

} // namespace velquin
