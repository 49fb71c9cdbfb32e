// The rules of the "Save As" dialog.
#include "output/SaveKindChoice.h"

namespace velquin
{

CSaveKindChoice::CSaveKindChoice(ConversionState& state) : m_state(state)
{
    m_state.m_output.m_nOutputType = kOutputNone;
    m_state.m_output.m_bNewPst = 1;
    m_state.m_output.m_bBrowseForFolder = 1;
    Choose(kSaveAsPst);
}

void CSaveKindChoice::Choose(Option option)
{
    m_nOption = option;
    switch (option)
    {
    case kSaveAsPst:
        m_state.m_output.m_nOutputType = kOutputPst;
        m_state.m_output.m_bNewPst = 1;
        m_state.m_output.m_bBrowseForFolder = 1;
        break;
    case kExistingProfile:
        m_state.m_output.m_nOutputType = kOutputPst;
        m_state.m_output.m_bNewPst = 0;
        m_state.m_output.m_bBrowseForFolder = 0;
        break;
    case kOffice365:
        // The mailbox of a profile: nothing new is made and nothing is browsed for.
        m_state.m_output.m_nOutputType = kOutputOffice365;
        m_state.m_output.m_bNewPst = 0;
        m_state.m_output.m_bBrowseForFolder = 1;
        break;
    case kOtherFormats:
        // The kind is the format picked at "Next"; until then none, so no earlier kind is carried over.
        m_state.m_output.m_nOutputType = kOutputNone;
        m_state.m_output.m_bNewPst = 1;
        m_state.m_output.m_bBrowseForFolder = 1;
        break;
    }
}

bool CSaveKindChoice::Next(int formatIndex)
{
    if (m_nOption != kOtherFormats)
        return true;
    const int kind = OutputKindOfFormat(formatIndex);
    if (kind == kOutputNone)
        return false;
    m_state.m_output.m_nOutputType = kind;
    return true;
}

CSaveKindChoice::OptionTexts CSaveKindChoice::TextsOf(Option option)
{
    switch (option)
    {
    case kSaveAsPst:
        return {273, 274, 0};
    case kExistingProfile:
        return {275, 276, 277};
    case kOffice365:
        return {278, 279, 280};
    case kOtherFormats:
        return {281, 282, 283};
    }
    return {0, 0, 0};
}

int CSaveKindChoice::OutputKindOfFormat(int index)
{
    // The list's order (MSG, EML, RTF, PDF, HTML) is not the kinds' order.
    static constexpr int kKinds[] = {kOutputNone, kOutputMsg, kOutputEml,
                                     kOutputRtf,  kOutputPdf, kOutputHtml};
    if (index < 0 || index >= static_cast<int>(std::size(kKinds)))
        return kOutputNone;
    return kKinds[index];
}

} // namespace velquin
