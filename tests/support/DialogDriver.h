// Drives the program's modal dialogs from a test's driver thread the way a user would: it waits for a
// dialog of a given title to come on top, sets its controls and presses its buttons. Every act runs on
// the UI thread through the UiCallQueue, in whichever loop runs; the driver thread only polls, each wait
// with a deadline, so a dialog that never comes fails the test instead of hanging it.
//
//   Drive([&] { frame->OnSaveConvertedFile(); },      // on the UI thread: returns when its dialogs close
//         [](DialogDriver& d) { ASSERT_TRUE(d.WaitFor("Save As")); d.Press("Save As", "Next"); ... });
#pragma once

#include "support/GuiTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

namespace velquin::test
{

using namespace std::chrono_literals;

// Hands a call to the UI thread (not waited for).
inline void PostToUi(std::function<void()> call)
{
    if (UiCallQueue* queue = UiCallQueue::Instance())
        queue->Post(std::move(call));
    else
        wxTheApp->CallAfter(std::move(call));
}

// Runs fn on the UI thread and hands its result to the calling (driver) thread. A UI thread that does not
// answer within the limit is stuck: the Watchdog reports where and ends the program.
template <class F>
auto OnUi(F fn, std::chrono::seconds limit = 120s) -> decltype(fn())
{
    using R = decltype(fn());
    // The test's own thread is the UI thread: it would wait for itself.
    if (wxThread::IsMain())
        return fn();
    auto done = std::make_shared<std::promise<R>>();
    auto result = done->get_future();
    PostToUi(
        [fn, done]
        {
            if constexpr (std::is_void_v<R>)
            {
                fn();
                done->set_value();
            }
            else
                done->set_value(fn());
        });
    if (result.wait_for(limit) != std::future_status::ready)
        Watchdog::Fail("the UI thread did not serve a driver call within " + std::to_string(limit.count()) +
                       " s");
    return result.get();
}

// The dialog of that title when it is the topmost modal dialog; null otherwise. UI thread only.
inline wxDialog* ModalDialog(const wxString& title)
{
    return ModalStack::Instance().Top(title);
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
    explicit DialogDriver(std::chrono::seconds limit = 90s) : m_limit(limit) {}

    // Waits until the dialog of that title is the topmost one; false when it did not come in time.
    bool WaitFor(const wxString& title) const
    {
        return WaitUntil([title] { return ModalDialog(title) != nullptr; },
                         "dialog \"" + title.utf8_string() + "\" on top");
    }
    // Waits until no dialog of that title is up, on top or below another.
    bool WaitGone(const wxString& title) const
    {
        return WaitUntil(
            [title]
            {
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* dialog = dynamic_cast<wxDialog*>(window);
                        dialog && dialog->IsModal() && dialog->GetTitle() == title)
                        return false;
                return true;
            },
            "dialog \"" + title.utf8_string() + "\" closed");
    }
    bool WaitUntil(const std::function<bool()>& condition, const std::string& what) const
    {
        Watchdog::Step("driver waits for " + what);
        const auto deadline = std::chrono::steady_clock::now() + m_limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (OnUi(condition))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "driver: no " << what << " within " << m_limit.count()
                      << " s; up: " << OnUi([] { return ModalStack::Instance().Describe(); });
        return false;
    }

    // Presses the enabled button with that label in the topmost dialog, through the button's own event
    // as a click does. Only the press is posted, not what it leads to: it may open a dialog of its own.
    bool Press(const wxString& title, const wxString& label) const
    {
        return Act(title, label, "press",
                   [](wxDialog* dialog, const wxString& label) -> std::function<void()>
                   {
                       auto* button = FindControl<wxButton>(dialog, label);
                       if (!button || !button->IsEnabled())
                           return nullptr;
                       return [button]
                       {
                           wxCommandEvent press(wxEVT_BUTTON, button->GetId());
                           press.SetEventObject(button);
                           button->GetEventHandler()->ProcessEvent(press);
                       };
                   });
    }
    // Clicks a text drawn as a link (posted like a press).
    bool ClickLink(const wxString& title, const wxString& label) const
    {
        return Act(title, label, "link",
                   [](wxDialog* dialog, const wxString& label) -> std::function<void()>
                   {
                       auto* link = FindControl<wxStaticText>(dialog, label);
                       if (!link)
                           return nullptr;
                       return [link]
                       {
                           wxMouseEvent click(wxEVT_LEFT_UP);
                           click.SetEventObject(link);
                           link->GetEventHandler()->ProcessEvent(click);
                       };
                   });
    }
    // Closes the topmost dialog with its window's close button (posted).
    bool Close(const wxString& title) const
    {
        return Act(title, title, "close",
                   [](wxDialog* dialog, const wxString&) -> std::function<void()>
                   { return [dialog] { dialog->Close(); }; });
    }

    // The acts below change no more than a control's value and return when it has changed.
    bool ChooseOption(const wxString& title, const wxString& label) const
    {
        return Change<wxRadioButton>(title, label, "option",
                                     [](wxRadioButton* option)
                                     {
                                         option->SetValue(true);
                                         return Changed(option, wxEVT_RADIOBUTTON, 1);
                                     });
    }
    bool SelectItem(const wxString& title, const wxString& name, int index) const
    {
        return Change<wxChoice>(title, name, "list",
                                [index](wxChoice* list)
                                {
                                    if (index >= int(list->GetCount()))
                                        return false;
                                    list->SetSelection(index);
                                    return Changed(list, wxEVT_CHOICE, index);
                                });
    }
    bool SetCheck(const wxString& title, const wxString& label, bool checked) const
    {
        return Change<wxCheckBox>(title, label, "check box",
                                  [checked](wxCheckBox* box)
                                  {
                                      box->SetValue(checked);
                                      return Changed(box, wxEVT_CHECKBOX, checked ? 1 : 0);
                                  });
    }
    bool SetText(const wxString& title, const wxString& name, const wxString& text) const
    {
        return Change<wxTextCtrl>(title, name, "text field",
                                  [text](wxTextCtrl* field)
                                  {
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
    // The text of a text field (by name), or "(none)" when the dialog has no such field.
    std::string Value(const wxString& title, const wxString& name) const
    {
        return OnUi(
            [title, name]
            {
                auto* field = FindControl<wxTextCtrl>(ModalDialog(title), name);
                return field ? field->GetValue().utf8_string() : std::string("(none)");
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
    // The topmost dialog's place on the screen (empty when that dialog is not on top).
    wxRect ScreenRect(const wxString& title) const
    {
        return OnUi(
            [title]
            {
                wxDialog* dialog = ModalDialog(title);
                return dialog ? dialog->GetScreenRect() : wxRect();
            });
    }

    // After a failed step: ends the modal dialogs from the top down, so that the act waiting on the UI
    // thread returns and the test fails instead of hanging.
    void Unwind() const
    {
        Watchdog::Step("driver closes the dialogs left open by a failed step");
        const auto deadline = std::chrono::steady_clock::now() + m_limit;
        while (std::chrono::steady_clock::now() < deadline && OnUi(
                                                                  []
                                                                  {
                                                                      wxDialog* top =
                                                                          ModalStack::Instance().Top();
                                                                      if (top)
                                                                          top->EndModal(wxID_CANCEL);
                                                                      return top != nullptr;
                                                                  }))
            std::this_thread::sleep_for(100ms);
    }

private:
    // Waits until what to act on is found in the topmost dialog, then posts the act itself: the act may
    // open a dialog of its own, whose loop the finding must not wait for. The act looks again when it
    // runs, and waits while another dialog has come on top in between (a job's wait dialog over a box,
    // say): a user, too, can only press once the dialog is back on top.
    bool Act(const wxString& title, const wxString& label, const char* kind,
             std::function<std::function<void()>(wxDialog*, const wxString&)> find) const
    {
        const std::string what =
            std::string(kind) + " \"" + label.utf8_string() + "\" in \"" + title.utf8_string() + "\"";
        if (!WaitUntil([title, label, find] { return find(ModalDialog(title), label) != nullptr; }, what))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + m_limit;
        auto attempt = std::make_shared<std::function<void()>>();
        *attempt = [title, label, find, what, deadline, weak = std::weak_ptr(attempt)]
        {
            if (std::function<void()> act = find(ModalDialog(title), label))
                act();
            else if (std::chrono::steady_clock::now() > deadline)
                ADD_FAILURE() << "driver: the " << what << " could not be done: it was not on top again";
            else if (auto again = weak.lock())
                PostToUi([again] { (*again)(); });
        };
        // The queue holds the attempt until it has run; each retry holds it again.
        PostToUi([attempt] { (*attempt)(); });
        return true;
    }
    // Changes a control of the topmost dialog on the UI thread; false (and a failure) when there is none.
    template <class T>
    bool Change(const wxString& title, const wxString& label, const char* kind,
                std::function<bool(T*)> change) const
    {
        return Check(OnUi(
                         [title, label, change]
                         {
                             T* control = FindControl<T>(ModalDialog(title), label);
                             return control && change(control);
                         }),
                     title, label, kind);
    }
    // Sends the event a user's change of the control sends.
    static bool Changed(wxControl* control, wxEventType type, int value)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(value);
        control->GetEventHandler()->ProcessEvent(event);
        return true;
    }
    static bool Check(bool done, const wxString& title, const wxString& label, const char* kind)
    {
        if (!done)
            ADD_FAILURE() << "driver: no " << kind << " \"" << label.utf8_string() << "\" in a dialog \""
                          << title.utf8_string()
                          << "\" on top; up: " << OnUi([] { return ModalStack::Instance().Describe(); });
        return done;
    }

    std::chrono::seconds m_limit;
};

// Runs act on the UI thread while script drives its dialogs from a driver thread, and returns when both
// are done. A script that failed a step closes what is left open, so that act returns.
inline void Drive(const std::function<void()>& act, const std::function<void(DialogDriver&)>& script)
{
    std::atomic<bool> done{false};
    std::thread driver(
        [&]
        {
            DialogDriver d;
            script(d);
            if (::testing::Test::HasFailure())
                d.Unwind();
            done = true;
        });
    act();
    PumpUntil([&] { return done.load(); }, -1);
    driver.join();
    // Notices the dialogs posted on their way out (a job's end, a folder to select) are handled here.
    Pump(200);
}

} // namespace velquin::test
