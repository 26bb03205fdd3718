// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"
#include "toolkit/component.h"
#include "toolkit/event_loop.h"

#include <memory>
#include <string>
#include <vector>

class Exception;
class TForm;

namespace toolkit {

/// The title an executable at this path gets: its file name up to the first
/// dot, lower-cased after the first character.
std::string ApplicationTitleFromPath(std::string_view path);

}

/// The one application object: it owns the forms and the loop, and has the
/// title and the icon; it runs the loop and reports what escapes a handler.
class TApplication : public TComponent {
public:
    TApplication(std::unique_ptr<platform::Display> display, std::string_view executable_path);
    ~TApplication() override;

    const std::string& Title() const { return m_title; }
    platform::IconImage Icon() const;

    void Initialize();
    /// Creates the form; the first one created becomes the main form. The
    /// reference stays null when construction fails.
    template<class T> void CreateForm(T*& reference)
    {
        reference = nullptr;
        T* form = TComponent::Create<T>(this);
        Adopt(*form);
        reference = form;
    }
    TForm* MainForm() const;
    /// Shows the main form and runs the loop until it is terminated.
    void Run();
    /// Handles everything queued and paints, without waiting.
    void ProcessMessages() { m_loop.ProcessQueued(); }
    /// The loop's answer to the exception being handled: cancel mouse modes and report it.
    void HandleException();
    /// The modal error box, captioned with the title.
    void ShowException(const Exception& error);

private:
    /// Makes a newly created form the main form when there is none, and creates its window.
    void Adopt(TForm& form);
    /// The loop's idle paint: each form paints what was invalidated.
    void PaintForms();

    std::unique_ptr<platform::Display> m_display;
    toolkit::EventLoop m_loop;
    std::string m_title;
    std::vector<uint32_t> m_icon;
    int m_icon_width { 0 };
    int m_icon_height { 0 };
};

/// The application object of the process.
extern TApplication* Application;
