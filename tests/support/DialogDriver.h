// Drives the program's modal dialogs from a test's driver thread the way a user would: it waits for a
// dialog of a given title, sets its controls and presses its buttons. Every act runs on the UI thread
// through posted calls; a press is posted and not waited for, since it may open a modal dialog of its
// own (the UI thread then sits in that dialog's loop, which still runs posted calls).
#pragma once

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace velquin::test
{

using namespace std::chrono_literals;

// The calls a driver thread hands to the UI thread. They are run from a timer rather than posted as
// pending events: a dialog ended from a pending event's handler may not leave its modal loop under GTK,
// while timers fire in whichever loop is running. One instance, made on the UI thread, serves the test.
class UiCallQueue : public wxTimer
{
public:
    UiCallQueue()
    {
        Instance() = this;
        Start(10);
    }
    ~UiCallQueue() override
    {
        Stop();
        Instance() = nullptr;
    }
    static UiCallQueue*& Instance()
    {
        static UiCallQueue* queue = nullptr;
        return queue;
    }
    void Post(std::function<void()> call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    void Notify() override
    {
        // Each call runs from a one-shot timer of its own: a call may open a modal dialog, and while it
        // sits in that dialog's loop its timer is not dispatched again, but this one goes on ticking.
        std::function<void()> call;
        {
            std::lock_guard lock(m_mutex);
            if (m_calls.empty())
                return;
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        auto* shot = new wxTimer();
        shot->Bind(wxEVT_TIMER,
                   [shot, call](wxTimerEvent&)
                   {
                       call();
                       wxTheApp->CallAfter([shot] { delete shot; });
                   });
        shot->StartOnce(1);
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

// Hands a call to the UI thread: through the test's UiCallQueue when there is one, else posted.
inline void PostToUi(std::function<void()> call)
{
    if (UiCallQueue* queue = UiCallQueue::Instance())
        queue->Post(std::move(call));
    else
        wxTheApp->CallAfter(std::move(call));
}

// Runs fn on the UI thread and hands its result to the calling (driver) thread.
template <class F>
auto OnUi(F fn) -> decltype(fn())
{
    auto done = std::make_shared<std::promise<decltype(fn())>>();
    auto result = done->get_future();
    PostToUi(
        [fn, done]
        {
            if constexpr (std::is_void_v<decltype(fn())>)
            {
                fn();
                done->set_value();
            }
            else
                done->set_value(fn());
        });
    return result.get();
}

// The modal dialog of that title that is up now; null when there is none. UI thread only.
inline wxDialog* ModalDialog(const wxString& title)
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window);
            dialog && dialog->IsModal() && dialog->IsShown() && dialog->GetTitle() == title)
            return dialog;
    return nullptr;
}

// The first control below window whose label (buttons, options, texts) or name is text. UI thread only.
template <class T>
T* FindControl(wxWindow* window, const wxString& text)
{
    if (!window)
        return nullptr;
    for (wxWindow* child : window->GetChildren())
    {
        // Labels are compared without their mnemonic marks ("&OK" is "OK").
        if (auto* control = dynamic_cast<T*>(child);
            control && (wxControl::RemoveMnemonics(child->GetLabel()) == text || child->GetLabel() == text ||
                        child->GetName() == text))
            return control;
        if (T* found = FindControl<T>(child, text))
            return found;
    }
    return nullptr;
}

class DialogDriver
{
public:
    explicit DialogDriver(std::chrono::seconds limit = 60s) : m_limit(limit) {}

    // Waits until the dialog of that title is up; false when it did not come within the limit.
    bool WaitFor(const wxString& title) const
    {
        return WaitUntil([title] { return ModalDialog(title) != nullptr; });
    }
    // Waits until no dialog of that title is up.
    bool WaitGone(const wxString& title) const
    {
        return WaitUntil([title] { return ModalDialog(title) == nullptr; });
    }
    bool WaitUntil(const std::function<bool()>& condition) const
    {
        const auto deadline = std::chrono::steady_clock::now() + m_limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (OnUi(condition))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Presses the button with that label in the dialog (posted, not waited for).
    void Press(const wxString& title, const wxString& label) const
    {
        PostToUi(
            [title, label]
            {
                auto* button = FindControl<wxButton>(ModalDialog(title), label);
                if (!button || !button->IsEnabled())
                {
                    std::fprintf(stderr, "DialogDriver: no enabled button \"%s\" in \"%s\"\n",
                                 label.utf8_string().c_str(), title.utf8_string().c_str());
                    return;
                }
                // The dialog's standard answers end it as the toolkit's own handling does; under the
                // test display a synthesized press of them hides the dialog without ending its loop.
                const int id = button->GetId();
                if (id == wxID_OK || id == wxID_CANCEL || id == wxID_YES || id == wxID_NO)
                {
                    ModalDialog(title)->EndModal(id);
                    return;
                }
                wxCommandEvent press(wxEVT_BUTTON, id);
                press.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(press);
            });
    }
    // Clicks a text drawn as a link (posted, not waited for).
    void ClickLink(const wxString& title, const wxString& label) const
    {
        PostToUi(
            [title, label]
            {
                if (auto* link = FindControl<wxStaticText>(ModalDialog(title), label))
                {
                    wxMouseEvent click(wxEVT_LEFT_UP);
                    click.SetEventObject(link);
                    link->GetEventHandler()->ProcessEvent(click);
                }
            });
    }
    // Closes the dialog with its window's close button (posted).
    void Close(const wxString& title) const
    {
        PostToUi(
            [title]
            {
                if (wxDialog* dialog = ModalDialog(title))
                    dialog->Close();
            });
    }

    // The acts below change no more than a control's value and return when it has changed.
    bool ChooseOption(const wxString& title, const wxString& label) const
    {
        return OnUi(
            [title, label]
            {
                auto* option = FindControl<wxRadioButton>(ModalDialog(title), label);
                if (!option)
                    return false;
                option->SetValue(true);
                wxCommandEvent event(wxEVT_RADIOBUTTON, option->GetId());
                event.SetEventObject(option);
                event.SetInt(1);
                option->GetEventHandler()->ProcessEvent(event);
                return true;
            });
    }
    bool SelectItem(const wxString& title, const wxString& name, int index) const
    {
        return OnUi(
            [title, name, index]
            {
                auto* list = FindControl<wxChoice>(ModalDialog(title), name);
                if (!list)
                    return false;
                list->SetSelection(index);
                wxCommandEvent event(wxEVT_CHOICE, list->GetId());
                event.SetEventObject(list);
                event.SetInt(index);
                list->GetEventHandler()->ProcessEvent(event);
                return true;
            });
    }
    bool SetCheck(const wxString& title, const wxString& label, bool checked) const
    {
        return OnUi(
            [title, label, checked]
            {
                auto* box = FindControl<wxCheckBox>(ModalDialog(title), label);
                if (!box)
                    return false;
                box->SetValue(checked);
                wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
                event.SetEventObject(box);
                event.SetInt(checked ? 1 : 0);
                box->GetEventHandler()->ProcessEvent(event);
                return true;
            });
    }
    bool SetText(const wxString& title, const wxString& name, const wxString& text) const
    {
        return OnUi(
            [title, name, text]
            {
                auto* field = FindControl<wxTextCtrl>(ModalDialog(title), name);
                if (!field)
                    return false;
                field->SetValue(text);
                return true;
            });
    }
    // The text of a static text control (by name), or empty.
    std::string Text(const wxString& title, const wxString& name) const
    {
        return OnUi(
            [title, name]
            {
                auto* text = FindControl<wxStaticText>(ModalDialog(title), name);
                return text ? text->GetLabel().utf8_string() : std::string();
            });
    }
    bool Enabled(const wxString& title, const wxString& label) const
    {
        return OnUi(
            [title, label]
            {
                auto* control = FindControl<wxWindow>(ModalDialog(title), label);
                return control && control->IsEnabled();
            });
    }

private:
    std::chrono::seconds m_limit;
};

} // namespace velquin::test
