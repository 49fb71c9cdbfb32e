// The modal dialogs that are up, in the order they were shown, as the window tests see them. Only the top
// one can be acted on, as a user can only reach the topmost modal dialog: its loop is the innermost, and
// the toolkit cannot end a dialog while a loop runs above it (it would hide the dialog and leave its loop
// running, so the code that showed it never resumes).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <string>
#include <typeinfo>
#include <vector>
#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace velquin::test
{

class ModalStack : private wxModalDialogHook
{
public:
    // Registered by the test program before any window exists, so no dialog is missed.
    static ModalStack& Instance()
    {
        static ModalStack stack;
        return stack;
    }
    // The topmost modal dialog once it is up and shown; null when there is none. UI thread only.
    wxDialog* Top() const
    {
        if (m_dialogs.empty())
            return nullptr;
        wxDialog* top = m_dialogs.back();
        return top->IsModal() && top->IsShown() ? top : nullptr;
    }
    // The topmost modal dialog when it has that title. UI thread only.
    wxDialog* Top(const wxString& title) const
    {
        wxDialog* top = Top();
        return top && top->GetTitle() == title ? top : nullptr;
    }
    // The titles from the bottom up ("A > B"), for a report of where a test got stuck.
    std::string Describe() const
    {
        std::string text;
        for (wxDialog* dialog : m_dialogs)
        {
            // An untitled dialog (a wait dialog) is named by its class.
            std::string name = "\"" + dialog->GetTitle().utf8_string() + "\"";
            if (dialog->GetTitle().empty())
            {
                int status = 0;
                char* demangled = abi::__cxa_demangle(typeid(*dialog).name(), nullptr, nullptr, &status);
                name = status == 0 ? demangled : typeid(*dialog).name();
                std::free(demangled);
            }
            text += (text.empty() ? "" : " > ") + name;
        }
        return text.empty() ? "no modal dialog" : text;
    }

private:
    ModalStack() { Register(); }
    int Enter(wxDialog* dialog) override
    {
        m_dialogs.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto it = std::find(m_dialogs.rbegin(), m_dialogs.rend(), dialog);
        if (it != m_dialogs.rend())
            m_dialogs.erase(std::next(it).base());
    }

    std::vector<wxDialog*> m_dialogs;
};

} // namespace velquin::test
