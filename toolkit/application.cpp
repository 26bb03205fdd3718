// SPDX-License-Identifier: MIT
#include "toolkit/application.h"

#include "toolkit/core/exception.h"
#include "toolkit/core/little_endian.h"
#include "toolkit/core/utf8.h"
#include "toolkit/description/resources.h"
#include "toolkit/error_report.h"
#include "toolkit/form.h"
#include "toolkit/graphics/colors.h"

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

void DeliverToForm(const platform::Display& display, const platform::Event& event)
{
    // New colours concern every form, and what each has drawn in the old ones.
    if (event.kind == platform::EventKind::PaletteChanged) {
        toolkit::SetSystemPalette(display.Palette());
        for (TForm* form : TForm::All())
            form->HandleEvent(event);
        return;
    }
    // Other news for the whole display (a client came or went) is read on the next turn's paint.
    if (!event.window)
        return;
    if (TForm* form = TForm::FromHandle(event.window))
        form->HandleEvent(event);
}

}

TApplication::TApplication(std::unique_ptr<platform::Display> display, std::string_view executable_path)
    : TComponent(nullptr)
    , m_display(std::move(display))
    , m_loop(*m_display,
          { .deliver = [this](const platform::Event& event) { DeliverToForm(*m_display, event); },
              .paint_when_idle = [this] { PaintForms(); },
              .report_exception = [this] { HandleException(); } })
    , m_title(toolkit::ApplicationTitleFromPath(executable_path))
{
    Application = this;
    toolkit::SetSystemPalette(m_display->Palette());
    m_display->SetApplicationTitle(m_title);
    ReadIcon(FindResource("MAINICON"), m_icon, m_icon_width, m_icon_height);
    TForm::SetApplicationIcon(Icon());
}

TApplication::~TApplication()
{
    // The forms go first, while the display they live on is still open.
    DestroyComponents();
    TForm::SetApplicationIcon({});
    toolkit::SetSystemPalette(platform::k_light_palette);
    Application = nullptr;
}

platform::IconImage TApplication::Icon() const
{
    return { m_icon_width, m_icon_height, m_icon };
}

void TApplication::Initialize()
{
}

TForm* TApplication::MainForm() const
{
    return TForm::MainForm();
}

void TApplication::Adopt(TForm& form)
{
    if (!TForm::MainForm())
        TForm::SetMainForm(&form);
    form.CreateHandle();
}

void TApplication::Run()
{
    TForm* main = MainForm();
    if (!main)
        return;
    switch (m_display->StartupShowState()) {
    case platform::ShowState::Maximized:
        main->SetWindowState(wsMaximized);
        break;
    case platform::ShowState::Minimized:
        main->SetWindowState(wsMinimized);
        break;
    case platform::ShowState::Normal:
        break;
    }
    main->Show();
    m_loop.RunUntil([this] { return m_loop.Terminated(); });
}

void TApplication::PaintForms()
{
    // Painting runs the controls' code, which may make or end forms: the list is copied first.
    for (TForm* form : std::vector(TForm::All())) {
        // Not again while the box that says so is up: the box's loop would fail the same way at
        // once, and a failure under a box ends the program. Its damage waits for the box to go.
        if (form->PaintStarved() && toolkit::ErrorBoxShowing())
            continue;
        form->PaintInvalidated();
        form->PublishAccessibility();
    }
}

void TApplication::HandleException()
{
    for (TForm* form : TForm::All())
        form->CancelCapture();
    toolkit::CaughtError caught = toolkit::ClassifyCurrentException();
    if (caught.kind != toolkit::CaughtError::Kind::Abort)
        ShowException(Exception(caught.message));
}

void TApplication::ShowException(const Exception& error)
{
    toolkit::ShowErrorBox(*m_display, m_title, error.Message());
}
