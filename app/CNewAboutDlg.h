// The About dialog: the product and its version from the build, the edition and support link the
// settings hold, the operating system from os-release, and the licence page.
#pragma once

#include "frame/ProductLinks.h"
#include "platform/OsRelease.h"

#include <wx/dialog.h>

class wxStaticText;

namespace velquin
{

class CNewAboutDlg : public wxDialog
{
public:
    // The licence agreement on the maker's web site.
    static constexpr const char* kLicenseUrl = "https://www.orvanta.com/company/legal/eula.php";

    // Reads the settings and the system afresh for each opening.
    explicit CNewAboutDlg(wxWindow* parent);

    wxString VersionText() const;
    wxString SystemName() const;
    wxString SupportText() const;
    bool LinkVisited() const { return m_bLinkVisited; }

    void OnSupportLink();
    void OnViewUserLicense();

private:
    void ReadSupportInfo();
    void ShowSystemInfo();

    AboutSettings m_about;
    OsRelease m_system;
    bool m_bLinkVisited = false;
    wxStaticText* m_pVersion = nullptr;
    wxStaticText* m_pOsName = nullptr;
    wxStaticText* m_pOsVersion = nullptr;
    wxStaticText* m_pEdition = nullptr;
    wxStaticText* m_pSupportLink = nullptr;
};

} // namespace velquin
