// The conversion state's own operations.
#include "state/ConversionState.h"

#include "platform/SanitizeFileName.h"

namespace velquin
{

std::string ConversionState::SanitizeFileName(const std::string& name)
{
    m_output.m_strItemFileName = velquin::SanitizeFileName(name, true);
    return m_output.m_strItemFileName;
}

} // namespace velquin
