// SPDX-License-Identifier: MIT
#include "toolkit/form.h"

#include "platform/keys.h"
#include "toolkit/description/property_value.h"
#include "toolkit/description/resources.h"
#include "toolkit/event_loop.h"
#include "toolkit/form_reader.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/graphics/text.h"

#include <algorithm>
#include <cctype>

namespace {

// Multiplies and divides rounding to the nearest, halves away from zero.
int MulDiv(int value, int multiplier, int divider)
{
    int64_t product = int64_t(value) * multiplier;
    int64_t half = divider / 2;
    return int(product >= 0 ? (product + half) / divider : (product - half) / divider);
}

TColor ColorValue(const PropertyValue& value)
{
    auto color = toolkit::ColorFromName(value.Identifier());
    if (!color)
        value.Fail("unknown colour \"" + value.Identifier() + "\"");
    return *color;
}

platform::ShowState ToShowState(TWindowState state)
{
    switch (state) {
    case wsMaximized:
        return platform::ShowState::Maximized;
    case wsMinimized:
        return platform::ShowState::Minimized;
    case wsNormal:
        break;
    }
    return platform::ShowState::Normal;
}

}

namespace {

toolkit::EventLoop& Loop()
{
    return *toolkit::CurrentEventLoop();
}

}

TForm::TForm(TComponent* owner)
    : TWinControl(owner)
{
    m_font.OnChange = [this] {
        for (TControl* control : Controls())
            control->FontChanged();
        Invalidate();
    };
    for (TScrollBar* bar : { &m_horz_scroll_bar, &m_vert_scroll_bar }) {
        bar->OnScroll = [this] { Invalidate(); };
        bar->SetParent(this);
    }
    Loop().AddForm(*this);
}

TForm::~TForm()
{
    Loop().RemoveForm(*this);
    m_font.OnChange = nullptr;
    // The children go before the window, while the form can still take their notifications.
    while (!Controls().empty())
        Controls().back()->SetParent(nullptr);
}

void TForm::SetCaption(std::string caption)
{
    m_caption = std::move(caption);
    if (m_window)
        m_window->SetTitle(m_caption);
}

void TForm::SetColor(TColor color)
{
    m_color = color;
    Invalidate();
}

void TForm::SetAutoScroll(bool on)
{
    m_auto_scroll = on;
    UpdateScrollBars();
}

void TForm::SetActiveControl(TWinControl* control)
{
    if (control == m_active_control)
        return;
    TWinControl* previous = m_active_control;
    m_active_control = control;
    if (previous)
        previous->FocusChanged();
    if (control)
        control->FocusChanged();
}

void TForm::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        CancelCapture();
    if (m_window)
        m_window->SetInputEnabled(enabled);
}

void TForm::CreateHandle()
{
    if (m_window)
        return;
    platform::Window* owner = nullptr;
    if (m_window_kind == platform::WindowKind::Dialog) {
        TForm* over = Loop().ActiveForm() ? Loop().ActiveForm() : Loop().MainForm();
        owner = over && over != this ? over->Handle() : nullptr;
    }
    m_window
        = Loop().Display().CreateWindow({ .kind = m_window_kind, .owner = owner, .outer = BoundsRect() });
    m_window->SetTitle(m_caption);
    m_window->SetIcon(Loop().Icon());
    UpdateScrollBars();
}

void TForm::Show()
{
    CreateHandle();
    // An error in the show handler is reported, and the window still comes up as the handler left it.
    try {
        DoShow();
    } catch (...) {
        Loop().HandleException();
    }
    // Keys reach the first control even where nothing ever gives the window the focus.
    if (!m_active_control)
        FocusFirstControl();
    m_shown = true;
    m_window->Show(ToShowState(m_window_state));
    UpdateScrollBars();
    Invalidate();
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TForm::Hide()
{
    if (m_window)
        m_window->Hide();
    m_shown = false;
    m_active = false;
}

void TForm::Close()
{
    if (Loop().MainForm() == this)
        Loop().Terminate();
    else
        m_modal_result = mrCancel;
}

int TForm::ShowModal()
{
    TForm* previously_active = Loop().ActiveForm();
    std::vector<TForm*> disabled;
    for (TForm* form : Loop().Forms()) {
        if (form != this && form->Enabled()) {
            form->SetEnabled(false);
            disabled.push_back(form);
        }
    }
    m_modal_result = mrNone;
    Show();
    while (m_modal_result == mrNone && !Loop().Terminated())
        Loop().HandleMessage();
    Hide();
    for (TForm* form : disabled)
        form->SetEnabled(true);
    if (previously_active && previously_active->Handle())
        previously_active->Handle()->Activate();
    return m_modal_result;
}

platform::Size TForm::ClientSize() const
{
    return m_window ? m_window->ClientSize() : platform::Size {};
}

platform::Point TForm::ScrollOffset() const
{
    return { m_horz_scroll_bar.Position(), m_vert_scroll_bar.Position() };
}

Rect TForm::ContentRect() const
{
    platform::Size client = ClientSize();
    int width = client.width - (m_vert_scroll_bar.Visible() ? TScrollBar::Thickness : 0);
    int height = client.height - (m_horz_scroll_bar.Visible() ? TScrollBar::Thickness : 0);
    return { 0, 0, std::max(0, width), std::max(0, height) };
}

bool TForm::ScrollsWithContent(const TControl& control) const
{
    return &control != &m_horz_scroll_bar && &control != &m_vert_scroll_bar;
}

Rect TForm::ClientBoundsOf(const TControl& control) const
{
    if (!ScrollsWithContent(control))
        return control.BoundsRect();
    platform::Point offset = ScrollOffset();
    return control.BoundsRect().Translated(-offset.x, -offset.y);
}

void TForm::UpdateScrollBars()
{
    if (!m_window)
        return;
    platform::Size extent;
    for (const TControl* control : Controls()) {
        if (control->Visible() && ScrollsWithContent(*control)) {
            extent.width = std::max(extent.width, control->BoundsRect().Right());
            extent.height = std::max(extent.height, control->BoundsRect().Bottom());
        }
    }
    platform::Size client = ClientSize();
    constexpr int t = TScrollBar::Thickness;
    toolkit::ScrollBarsNeeded need
        = m_auto_scroll ? toolkit::NeededScrollBars(extent, client, t) : toolkit::ScrollBarsNeeded {};
    toolkit::ScrollBarsNeeded had { m_horz_scroll_bar.Visible(), m_vert_scroll_bar.Visible() };
    int content_width = client.width - (need.vertical ? t : 0);
    int content_height = client.height - (need.horizontal ? t : 0);
    m_horz_scroll_bar.Layout(
        { 0, content_height, content_width, t }, extent.width, content_width, need.horizontal);
    m_vert_scroll_bar.Layout(
        { content_width, 0, t, content_height }, extent.height, content_height, need.vertical);
    // A bar that comes or goes moves the edge of the content.
    if (need != had)
        Invalidate();
}

void TForm::BoundsChanged()
{
    if (m_window)
        m_window->SetOuterBounds(BoundsRect());
}

void TForm::ControlBoundsChanged(TControl& control)
{
    // A control that hides while it holds the mouse stops what the mouse started.
    if (!control.Visible() && m_capture == &control)
        CancelCapture();
    // The bars are laid out from the others' bounds, not the other way round.
    if (ScrollsWithContent(control))
        UpdateScrollBars();
}

void TForm::ControlRemoved(TControl& control)
{
    if (m_capture == &control)
        CancelCapture();
    if (m_active_control == &control)
        m_active_control = nullptr;
    if (ScrollsWithContent(control))
        UpdateScrollBars();
}

void TForm::InvalidateRect(const Rect& area)
{
    m_damage.Add(area.Intersected({ 0, 0, ClientWidth(), ClientHeight() }));
}

void TForm::Invalidate()
{
    InvalidateRect({ 0, 0, ClientWidth(), ClientHeight() });
}

void TForm::InvalidateChildArea(const TControl& child, const Rect& area)
{
    if (!ScrollsWithContent(child)) {
        InvalidateRect(area);
        return;
    }
    platform::Point offset = ScrollOffset();
    InvalidateRect(area.Translated(-offset.x, -offset.y).Intersected(ContentRect()));
}

void TForm::PaintInvalidated()
{
    if (!m_window || !m_shown || m_damage.IsEmpty())
        return;
    // The damage is taken before painting: a control that fails while painting is reported
    // once, not painted and reported again on every turn of the loop.
    toolkit::Region damage = std::move(m_damage);
    m_damage = toolkit::Region();
    std::vector<Rect> rects = damage.Rects();
    {
        TCanvas canvas(m_window->BackBuffer());
        for (const Rect& rect : rects) {
            canvas.ClipTo(rect);
            Paint(canvas);
        }
    }
    m_window->Present(rects);
}

void TForm::Paint(TCanvas& canvas)
{
    Rect content = ContentRect();
    Rect visible = canvas.ClipRect();
    // The background only where no opaque control covers it.
    toolkit::Region background(visible);
    for (const TControl* control : Controls()) {
        if (control->Visible() && control->IsOpaque()) {
            Rect r = ClientBoundsOf(*control);
            background.Subtract(ScrollsWithContent(*control) ? r.Intersected(content) : r);
        }
    }
    for (const Rect& r : background.Rects())
        canvas.FillRect(r, m_color);

    for (TControl* control : Controls()) {
        Rect r = ClientBoundsOf(*control);
        if (!control->Visible() || r.Intersected(visible).IsEmpty())
            continue;
        if (ScrollsWithContent(*control)) {
            TCanvas view(canvas, content);
            TCanvas part(view, r);
            control->Paint(part);
        } else {
            TCanvas part(canvas, r);
            control->Paint(part);
        }
    }
}

void TForm::FocusFirstControl()
{
    TWinControl* first = nullptr;
    for (TControl* control : Controls()) {
        auto* candidate = dynamic_cast<TWinControl*>(control);
        if (candidate && candidate->TabStop() && candidate->CanFocus()
            && (!first || candidate->TabOrder() < first->TabOrder()))
            first = candidate;
    }
    if (first)
        SetActiveControl(first);
}

void TForm::CancelCapture()
{
    if (m_capture)
        m_capture->CancelMode();
    ReleaseCapture();
}

void TForm::ReleaseCapture()
{
    m_capture = nullptr;
    m_buttons_down = 0;
}

void TForm::HandleEvent(const platform::Event& event)
{
    using platform::EventKind;
    switch (event.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp:
        if (!m_enabled || !m_active_control)
            return;
        if (event.kind == EventKind::KeyDown)
            m_active_control->KeyDown(event.key, event.modifiers);
        else
            m_active_control->KeyUp(event.key, event.modifiers);
        return;
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
    case EventKind::Motion:
        if (m_enabled)
            HandleMouse(event);
        return;
    case EventKind::BufferLost:
        Invalidate();
        return;
    case EventKind::Resize:
        UpdateScrollBars();
        InvalidateRect({ 0, 0, event.size.width, event.size.height });
        return;
    case EventKind::CloseRequest:
        if (m_enabled)
            Close();
        return;
    case EventKind::Destroyed:
        // Gone whatever the form was doing: the main window ends the program as
        // if closed, a modal box ends as if cancelled.
        CancelCapture();
        Close();
        return;
    case EventKind::FocusIn:
        m_active = true;
        Loop().SetActiveForm(this);
        if (!m_active_control)
            FocusFirstControl();
        if (m_active_control)
            m_active_control->FocusChanged();
        return;
    case EventKind::FocusOut:
        m_active = false;
        CancelCapture();
        if (m_active_control)
            m_active_control->FocusChanged();
        return;
    }
}

void TForm::HandleWheel(const platform::Event& event)
{
    bool sideways
        = event.button >= platform::Button::WheelLeft || (event.modifiers & platform::Modifier::Shift);
    bool back = event.button == platform::Button::WheelUp || event.button == platform::Button::WheelLeft;
    TScrollBar& bar = sideways ? m_horz_scroll_bar : m_vert_scroll_bar;
    if (bar.Visible())
        bar.ScrollBy((back ? -3 : 3) * TScrollBar::Increment * 2);
}

void TForm::HandleMouse(const platform::Event& event)
{
    using platform::EventKind;
    if (event.kind == EventKind::ButtonDown && event.button >= platform::Button::WheelUp) {
        HandleWheel(event);
        return;
    }
    auto local_to = [&](const TControl& control) {
        Rect r = ClientBoundsOf(control);
        return Point { event.position.x - r.x, event.position.y - r.y };
    };

    if (event.kind == EventKind::ButtonDown) {
        // The control under the first button pressed gets the mouse until all are up.
        if (m_buttons_down == 0) {
            ReleaseCapture();
            bool in_content = ContentRect().Contains(event.position);
            const auto& controls = Controls();
            for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
                TControl* control = *it;
                if (control->Visible() && (in_content || !ScrollsWithContent(*control))
                    && ClientBoundsOf(*control).Contains(event.position)) {
                    m_capture = control;
                    break;
                }
            }
        }
        m_buttons_down |= 1u << event.button;
        if (m_capture) {
            if (auto* focusable = dynamic_cast<TWinControl*>(m_capture); focusable && focusable->TabStop())
                focusable->SetFocus();
            // Focusing may have run handlers; only a control that is still captured gets the press.
            if (m_capture)
                m_capture->MouseDown(event.button, event.modifiers, local_to(*m_capture));
        }
        return;
    }
    if (event.kind == EventKind::Motion) {
        if (m_capture)
            m_capture->MouseMove(event.modifiers, local_to(*m_capture));
        return;
    }
    m_buttons_down &= ~(1u << event.button);
    if (m_capture)
        m_capture->MouseUp(event.button, event.modifiers, local_to(*m_capture));
    if (m_buttons_down == 0)
        ReleaseCapture();
}

void TForm::ReadDescription()
{
    std::string name(ClassName());
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    toolkit::ReadForm(*this, name, FindResource(name));
}

void TForm::SetProperty(std::string_view name, const PropertyValue& value)
{
    if (name == "Caption")
        SetCaption(value.String());
    else if (name == "Color")
        SetColor(ColorValue(value));
    else if (name == "Font.Charset")
        m_font.SetCharset(value.Enum<int>({ { "DEFAULT_CHARSET", DEFAULT_CHARSET }, { "ANSI_CHARSET", 0 } }));
    else if (name == "Font.Color")
        m_font.SetColor(ColorValue(value));
    else if (name == "Font.Height") {
        // Far beyond any readable text, and far from the int limits that scaling multiplies towards.
        int height = value.Integer();
        if (height < -10000 || height > 10000)
            value.Fail("Font.Height " + std::to_string(height) + " is out of range");
        m_font.SetHeight(height);
    } else if (name == "Font.Name")
        m_font.SetName(value.String());
    else if (name == "Font.Style") {
        unsigned style = 0;
        for (const std::string& item : value.SetItems()) {
            style |= value.Element(item).Enum<unsigned>({ { "fsBold", fsBold }, { "fsItalic", fsItalic },
                { "fsUnderline", fsUnderline }, { "fsStrikeOut", fsStrikeOut } });
        }
        m_font.SetStyle(style);
    } else if (name == "OldCreateOrder")
        value.Boolean();
    else if (name == "OnShow")
        OnShow = value.Event();
    else if (name == "PixelsPerInch") {
        m_pixels_per_inch = value.Integer();
        if (m_pixels_per_inch <= 0)
            value.Fail("PixelsPerInch must be positive");
    } else if (name == "TextHeight") {
        m_text_height = value.Integer();
        if (m_text_height <= 0)
            value.Fail("TextHeight must be positive");
    } else if (name == "AutoScroll")
        SetAutoScroll(value.Boolean());
    else if (name == "WindowState")
        SetWindowState(value.Enum<TWindowState>(
            { { "wsNormal", wsNormal }, { "wsMinimized", wsMinimized }, { "wsMaximized", wsMaximized } }));
    else
        TWinControl::SetProperty(name, value);
}

void TForm::Loaded()
{
    int dpi = Loop().Display().Dpi();
    if (dpi != m_pixels_per_inch)
        m_font.SetHeight(MulDiv(m_font.Height(), dpi, m_pixels_per_inch));
    int measured = toolkit::LineHeight(m_font);
    if (measured != m_text_height) {
        ScaleControls(measured, m_text_height);
        m_text_height = measured;
    }
}

void TForm::ScaleControls(int multiplier, int divider)
{
    for (TControl* control : Controls()) {
        if (!ScrollsWithContent(*control))
            continue;
        int left = MulDiv(control->Left(), multiplier, divider);
        int top = MulDiv(control->Top(), multiplier, divider);
        int right = MulDiv(control->BoundsRect().Right(), multiplier, divider);
        int bottom = MulDiv(control->BoundsRect().Bottom(), multiplier, divider);
        control->SetBounds(left, top, right - left, bottom - top);
        control->FontChanged();
    }
}
