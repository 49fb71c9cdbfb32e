// The Help ribbon's commands (Help Topics, Knowledge base, Support, About) and the update wizard.
#include "VelquinBuildInfo.h"
#include "app/CMainFrame.h"
#include "app/CNewAboutDlg.h"
#include "frame/ProductLinks.h"
#include "output/ui/DialogHelpers.h"
#include "update/CAutoUpdater.h"
#include "update/ui/CUpdatePropertySheet.h"

#include <wx/filename.h>
#include <wx/html/helpctrl.h>

namespace velquin
{

void CMainFrame::ReadProductLinks()
{
    // Path is read again by Help Topics; it does not move the resume file, which stays in the user's
    // own folder (an install folder is not the user's to write).
    const ProductLinks links = velquin::ReadProductLinks();
    m_strUpdateLink = links.strUpdateLink;
    m_nHelpType = links.nHelpType;
    m_bAutoUpdate = links.bAutoUpdate;
}

void CMainFrame::OnHelpTopics()
{
    const HelpTarget target = ResolveHelpTopics(m_nHelpType, ProgramDataFolders());
    switch (target.kind)
    {
    case HelpTarget::Kind::Book:
        // A book of another install folder than the one shown replaces it.
        if (m_pHelp && m_helpBook != target.path)
            m_pHelp.reset();
        if (!m_pHelp)
        {
            m_helpBook = target.path;
            m_pHelp = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, this);
            if (!m_pHelp->AddBook(wxFileName(wxString::FromUTF8(target.path.string()))))
            {
                m_pHelp.reset();
                ShowMessageDialog("Help Topics", "\nThe help could not be read.", MessageIcon::Error);
                return;
            }
        }
        m_pHelp->DisplayContents();
        return;
    case HelpTarget::Kind::NotInstalled:
        ShowMessageDialog("Help Topics", "\nThe help is not installed with this program.",
                          MessageIcon::Information);
        return;
    case HelpTarget::Kind::WebPage:
        Desktop().openWebLink(target.strUrl);
        return;
    case HelpTarget::Kind::BadLink:
    case HelpTarget::Kind::Nothing:
        return;
    }
}

void CMainFrame::OnSupport()
{
    if (const std::string url = ReadWebLinkSetting("SupLink"); !url.empty() && Desktop().openWebLink(url))
        Refresh();
}

void CMainFrame::OnKnowledgeBase()
{
    if (const std::string url = ReadWebLinkSetting("KB"); !url.empty() && Desktop().openWebLink(url))
        Refresh();
}

void CMainFrame::OnAppAbout()
{
    CNewAboutDlg about(this);
    about.ShowModal();
}

void CMainFrame::OnUpdateWizard()
{
    // Each opening reads the server settings afresh and checks again.
    m_pAutoUpdater = std::make_unique<CAutoUpdater>(ReadUpdateSettings(), VELQUIN_VERSION_TEXT);
    CUpdatePropertySheet sheet(this, *m_pAutoUpdater, *this, m_bAutoUpdate);
    m_pUpdateSheet = &sheet;
    sheet.Run();
    m_pUpdateSheet = nullptr;
}

void CMainFrame::CheckForUpdateAtStart()
{
    if (m_bAutoUpdate != 1)
        return;
    CAutoUpdater updater(ReadUpdateSettings(), VELQUIN_VERSION_TEXT);
    const CheckResult result = updater.CheckForUpdate();
    if (result == CheckResult::Update || result == CheckResult::Upgrade || result == CheckResult::Both)
        OnUpdateWizard();
}

} // namespace velquin
