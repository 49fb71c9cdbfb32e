// The source classes by key.
#include "scan/MailSources.h"

#include "output/SaveJob.h"
#include "profile/CProfileReader.h"
#include "sources/CClawsMail.h"
#include "sources/CMacLiveMail.h"
#include "sources/CMacMBOX.h"
#include "sources/CMbxFile.h"
#include "sources/COperaMail.h"
#include "takeout/CGoogleTakeOutReader.h"

namespace velquin
{

std::unique_ptr<IMailSource> MakeMailSource(SourceKey key, ConversionState& state, IFrameServices& frame)
{
    switch (key)
    {
    case SourceKey::MbxFile:
        return std::make_unique<SourceOnState<CMbxFile>>(state, frame);
    case SourceKey::ProfileReader:
        return std::make_unique<CProfileReader>(state, frame);
    case SourceKey::MacMbox:
        return std::make_unique<SourceOnState<CMacMBOX>>(state, frame);
    case SourceKey::MacLiveMail:
        return std::make_unique<SourceOnState<CMacLiveMail>>(state, frame);
    case SourceKey::ClawsMail:
        return std::make_unique<SourceOnState<CClawsMail>>(state, frame);
    case SourceKey::OperaMail:
        return std::make_unique<SourceOnState<COperaMail>>(state, frame);
    case SourceKey::GoogleTakeout:
        return std::make_unique<SourceOnState<CGoogleTakeOutReader>>(state, frame);
    case SourceKey::Engine:
        return std::make_unique<CMailboxEngine>(state, frame);
    }
    return nullptr;
}

bool RunClientSaveJob(ConversionState& state, IFrameServices& frame,
                      const std::function<void(CSavetoAll&)>& prepare)
{
    const std::unique_ptr<IMailSource> source = MakeMailSource(ClientSource(state.m_selection), state, frame);
    return RunSaveJob(state, frame, source.get(), prepare);
}

} // namespace velquin
