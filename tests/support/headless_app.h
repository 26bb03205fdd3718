// SPDX-License-Identifier: MIT
#pragma once

// An application on the headless backend, and the input a user would give it.

#include "platform/headless/headless_display.h"
#include "platform/keys.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/message_form.h"

#include <memory>
#include <string>
#include <vector>

namespace test_support {

/// The error box open last, or null when none is.
inline TMessageForm* OpenErrorBox()
{
    TMessageForm* box = nullptr;
    for (TForm* form : TForm::All()) {
        if (auto* candidate = dynamic_cast<TMessageForm*>(form))
            box = candidate;
    }
    return box;
}

class HeadlessApp {
public:
    explicit HeadlessApp(platform::HeadlessOptions options = {}, const char* executable = "/usr/bin/zoom")
    {
        auto display = std::make_unique<platform::HeadlessDisplay>(options);
        m_display = display.get();
        m_application = std::make_unique<TApplication>(std::move(display), executable);
    }

    platform::HeadlessDisplay& Display() { return *m_display; }
    TApplication& Application() { return *m_application; }
    static platform::HeadlessWindow& WindowOf(const TForm& form)
    {
        return *static_cast<platform::HeadlessWindow*>(form.Handle());
    }

    void Post(const TForm& form, platform::Event event)
    {
        event.window = form.Handle();
        m_display->Post(event);
    }
    void KeyDown(const TForm& form, uint32_t key)
    {
        Post(form, { .kind = platform::EventKind::KeyDown, .key = key });
    }
    void KeyUp(const TForm& form, uint32_t key)
    {
        Post(form, { .kind = platform::EventKind::KeyUp, .key = key });
    }
    /// A press and its release, as one tap of the key gives.
    void Tap(const TForm& form, uint32_t key)
    {
        KeyDown(form, key);
        KeyUp(form, key);
        Process();
    }
    void ButtonDown(const TForm& form, platform::Point at, int button = platform::Button::Left)
    {
        Post(form, { .kind = platform::EventKind::ButtonDown, .position = at, .button = button });
    }
    void ButtonUp(const TForm& form, platform::Point at, int button = platform::Button::Left)
    {
        Post(form, { .kind = platform::EventKind::ButtonUp, .position = at, .button = button });
    }
    void Motion(const TForm& form, platform::Point at)
    {
        Post(form, { .kind = platform::EventKind::Motion, .position = at });
    }

    /// From now on, whenever the program waits with an error box open, the box's text is
    /// added to `texts` and the box is answered with Enter.
    void AnswerErrorBoxes(std::vector<std::string>& texts)
    {
        m_display->SetIdleHandler([this, &texts] {
            if (TMessageForm* box = OpenErrorBox()) {
                texts.push_back(box->Text());
                KeyDown(*box, platform::Key::Return);
            }
        });
    }

    /// Handles everything queued and paints.
    void Process() { m_application->ProcessMessages(); }
    /// Lets virtual time pass, running the timers that fall due on the way.
    void Wait(std::chrono::milliseconds duration)
    {
        auto end = m_display->Now() + duration;
        while (m_display->Now() < end) {
            m_display->AdvanceTime(std::chrono::milliseconds(10));
            Process();
        }
    }

private:
    platform::HeadlessDisplay* m_display;
    std::unique_ptr<TApplication> m_application;
};

}
