// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"
#include "toolkit/component.h"
#include "toolkit/event_loop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Exception;
class TForm;

namespace toolkit {

/// The title an executable at this path gets: its file name up to the first
/// dot, lower-cased after the first character.
std::string ApplicationTitleFromPath(std::string_view path);
/// The text an error box shows for a message: a period is added unless the
/// message is empty or ends in a character that sorts at or before ".".
std::string ErrorBoxText(std::string message);

/// What was thrown, as the program reports it.
struct CaughtError {
    enum class Kind {
        Abort, // the silent abort
        Reported, // an Exception: its message is for the user
        Foreign, // anything else: the message describes it
    };
    Kind kind;
    std::string message;
};
/// Sorts out the exception being handled; call only inside a catch block.
CaughtError ClassifyCurrentException();

}

/// The one application object: it owns the forms, runs the loop and reports errors.
class TApplication : public TComponent, public toolkit::EventLoop {
public:
    TApplication(std::unique_ptr<platform::Display> display, std::string_view executable_path);
    ~TApplication() override;

    platform::Display& Display() const override { return *m_display; }
    const std::string& Title() const { return m_title; }
    platform::IconImage Icon() const override;

    void Initialize();
    /// Creates the form; the first one created becomes the main form. The
    /// reference stays null when construction fails.
    template<class T> void CreateForm(T*& reference)
    {
        reference = nullptr;
        T* form = TComponent::Create<T>(this);
        if (!m_main_form)
            m_main_form = form;
        form->CreateHandle();
        reference = form;
    }
    /// Shows the main form and runs the loop until Terminate.
    void Run();
    void Terminate() override { m_terminated = true; }
    bool Terminated() const override { return m_terminated; }
    TForm* MainForm() const override { return m_main_form; }

    /// One turn of the loop: handles one event, or paints and waits when none is queued.
    void HandleMessage() override;
    /// Handles everything queued and paints, without waiting.
    void ProcessMessages();
    /// The loop's answer to the exception being handled: cancel mouse modes and report it.
    void HandleException() override;
    /// The modal error box.
    void ShowException(const Exception& error);

    int SetTimer(std::chrono::milliseconds first, std::chrono::milliseconds repeat,
        std::function<void()> callback) override;
    void KillTimer(int id) override;

    const std::vector<TForm*>& Forms() const override { return m_forms; }
    TForm* ActiveForm() const override { return m_active_form; }
    void SetActiveForm(TForm* form) override { m_active_form = form; }
    void AddForm(TForm& form) override;
    void RemoveForm(TForm& form) override;

private:
    struct Timer {
        int id;
        platform::Clock::time_point due;
        std::chrono::milliseconds repeat;
        std::function<void()> callback;
    };

    void Dispatch(const platform::Event& event);
    void RunDueTimers();
    std::optional<platform::Clock::time_point> NextTimer() const;
    void PaintForms();

    std::unique_ptr<platform::Display> m_display;
    std::string m_title;
    std::vector<uint32_t> m_icon;
    int m_icon_width { 0 };
    int m_icon_height { 0 };
    std::vector<TForm*> m_forms;
    TForm* m_main_form { nullptr };
    TForm* m_active_form { nullptr };
    bool m_terminated { false };
    bool m_showing_error { false };
    // Forms whose last paint ran out of memory.
    std::vector<TForm*> m_starved_forms;
    std::vector<Timer> m_timers;
    int m_next_timer_id { 1 };
};

/// The application object of the process.
extern TApplication* Application;
