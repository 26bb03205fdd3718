// SPDX-License-Identifier: MIT
#include "toolkit/application.h"

#include "toolkit/core/exception.h"
#include "toolkit/core/little_endian.h"
#include "toolkit/core/utf8.h"
#include "toolkit/description/resources.h"
#include "toolkit/form.h"
#include "toolkit/message_form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

TApplication* Application = nullptr;

namespace toolkit {

std::string ApplicationTitleFromPath(std::string_view path)
{
    std::string_view name = path.substr(path.find_last_of("/\\") + 1);
    name = name.substr(0, name.find('.'));
    // Character by character, so that no sequence is split; bytes that are no
    // character show as replacement characters.
    std::string title;
    for (size_t at = 0; at < name.size();) {
        bool first = at == 0;
        char32_t c = NextCharacter(name, at);
        AppendUtf8(title, first ? c : ToLower(c));
    }
    return title;
}

std::string ErrorBoxText(std::string message)
{
    // Bytes compare unsigned, so a multi-byte last character always gets its period.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

CaughtError ClassifyCurrentException()
{
    try {
        throw;
    } catch (const EAbort& abort) {
        return { CaughtError::Kind::Abort, abort.Message() };
    } catch (const Exception& error) {
        return { CaughtError::Kind::Reported, error.Message() };
    } catch (const std::bad_alloc&) {
        return { CaughtError::Kind::Foreign, "Out of memory" };
    } catch (const std::exception& error) {
        return { CaughtError::Kind::Foreign, std::string("Unexpected error: ") + error.what() };
    } catch (...) {
        return { CaughtError::Kind::Foreign, "Unexpected error of unknown type" };
    }
}

}

namespace {

// MAINICON holds the icon as the build made it: width and height as 32-bit
// little-endian numbers, then the ARGB pixels row by row.
void ReadIcon(std::span<const uint8_t> data, std::vector<uint32_t>& pixels, int& width, int& height)
{
    auto word = [&](size_t at) { return toolkit::ReadLittleEndian32(data.subspan(at)); };
    if (data.size() < 8)
        throw Exception("The application icon is damaged");
    uint32_t w = word(0), h = word(4);
    if (w == 0 || h == 0 || w > 1024 || h > 1024 || data.size() != 8 + size_t(w) * h * 4)
        throw Exception("The application icon is damaged");
    pixels.resize(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = word(8 + 4 * i);
    width = int(w);
    height = int(h);
}

}

TApplication::TApplication(std::unique_ptr<platform::Display> display, std::string_view executable_path)
    : TComponent(nullptr)
    , m_display(std::move(display))
    , m_title(toolkit::ApplicationTitleFromPath(executable_path))
{
    Application = this;
    toolkit::SetCurrentEventLoop(this);
    m_display->SetApplicationTitle(m_title);
    ReadIcon(FindResource("MAINICON"), m_icon, m_icon_width, m_icon_height);
}

TApplication::~TApplication()
{
    // The forms go first, while the display they live on is still open.
    DestroyComponents();
    toolkit::SetCurrentEventLoop(nullptr);
    Application = nullptr;
}

platform::IconImage TApplication::Icon() const
{
    return { m_icon_width, m_icon_height, m_icon };
}

void TApplication::Initialize()
{
}

void TApplication::Run()
{
    if (!m_main_form)
        return;
    switch (m_display->StartupShowState()) {
    case platform::ShowState::Maximized:
        m_main_form->SetWindowState(wsMaximized);
        break;
    case platform::ShowState::Minimized:
        m_main_form->SetWindowState(wsMinimized);
        break;
    case platform::ShowState::Normal:
        break;
    }
    m_main_form->Show();
    while (!m_terminated)
        HandleMessage();
}

void TApplication::HandleMessage()
{
    // The wait itself stays outside the handler: a failing display is not the user's error to read.
    std::optional<platform::Event> event;
    try {
        RunDueTimers();
        if (!m_display->Pending())
            PaintForms();
    } catch (...) {
        HandleException();
        return;
    }
    event = m_display->NextEvent(NextTimer());
    try {
        if (event)
            Dispatch(*event);
        RunDueTimers();
    } catch (...) {
        HandleException();
    }
}

void TApplication::ProcessMessages()
{
    while (m_display->Pending() && !m_terminated)
        HandleMessage();
    try {
        RunDueTimers();
        PaintForms();
    } catch (...) {
        HandleException();
    }
}

void TApplication::Dispatch(const platform::Event& event)
{
    // News for the whole display (a client came or went) is read on the next turn's paint.
    if (!event.window)
        return;
    for (TForm* form : m_forms) {
        if (form->Handle() == event.window) {
            form->HandleEvent(event);
            return;
        }
    }
}

void TApplication::PaintForms()
{
    for (TForm* form : std::vector(m_forms)) {
        form->PaintInvalidated();
        form->PublishAccessibility();
    }
}

void TApplication::HandleException()
{
    for (TForm* form : m_forms)
        form->CancelCapture();
    toolkit::CaughtError caught = toolkit::ClassifyCurrentException();
    if (caught.kind != toolkit::CaughtError::Kind::Abort)
        ShowException(Exception(caught.message));
}

void TApplication::ShowException(const Exception& error)
{
    // A failure while a box is up (no memory left for the box itself, say)
    // would open a box inside the box, and so on: one line, and the end.
    if (m_showing_error) {
        std::fprintf(stderr, "%s: %s\n", m_title.c_str(), error.Message().c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    m_showing_error = true;
    try {
        ShowMessageBox(m_title, toolkit::ErrorBoxText(error.Message()));
    } catch (...) {
        toolkit::CaughtError caught = toolkit::ClassifyCurrentException();
        std::fprintf(stderr, "%s: %s\n", m_title.c_str(), caught.message.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    m_showing_error = false;
}

int TApplication::SetTimer(
    std::chrono::milliseconds first, std::chrono::milliseconds repeat, std::function<void()> callback)
{
    int id = m_next_timer_id++;
    m_timers.push_back({ id, m_display->Now() + first, repeat, std::move(callback) });
    return id;
}

void TApplication::KillTimer(int id)
{
    std::erase_if(m_timers, [id](const Timer& t) { return t.id == id; });
}

std::optional<platform::Clock::time_point> TApplication::NextTimer() const
{
    if (m_timers.empty())
        return std::nullopt;
    return std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
        return a.due < b.due;
    })->due;
}

void TApplication::RunDueTimers()
{
    platform::Clock::time_point now = m_display->Now();
    std::vector<int> due;
    for (const Timer& timer : m_timers) {
        if (timer.due <= now)
            due.push_back(timer.id);
    }
    // A callback may kill or start timers, so each one is looked up again before it runs.
    for (int id : due) {
        auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const Timer& t) { return t.id == id; });
        if (it == m_timers.end())
            continue;
        it->due = now + it->repeat;
        std::function<void()> callback = it->callback;
        callback();
    }
}

void TApplication::AddForm(TForm& form)
{
    m_forms.push_back(&form);
}

void TApplication::RemoveForm(TForm& form)
{
    std::erase(m_forms, &form);
    if (m_main_form == &form)
        m_main_form = nullptr;
    if (m_active_form == &form)
        m_active_form = nullptr;
}
