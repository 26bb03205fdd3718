// SPDX-License-Identifier: MIT
#include "toolkit/form.h"

#include "platform/keys.h"
#include "toolkit/accessible_tree.h"
#include "toolkit/core/assert.h"
#include "toolkit/description/resources.h"
#include "toolkit/event_loop.h"
#include "toolkit/form_reader.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/graphics/text.h"
#include "toolkit/property_table.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace {

/// Multiplies and divides rounding to the nearest, halves away from zero. The
/// divider is positive: the reader checks the stored heights and resolution it comes from.
int MulDiv(int value, int multiplier, int divider)
{
    ZOOM_ASSERT(divider > 0);
    int64_t product = int64_t(value) * multiplier;
    int64_t half = divider / 2;
    return int(product >= 0 ? (product + half) / divider : (product - half) / divider);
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
    return *toolkit::EventLoop::Current();
}

// What the forms know of each other: all of them, the one whose closing ends
// the loop, the one that had the focus last, and the icon their windows show.
struct FormRegistry {
    std::vector<TForm*> forms;
    TForm* main { nullptr };
    TForm* active { nullptr };
    platform::IconImage icon;
};

FormRegistry& Registry()
{
    static FormRegistry registry;
    return registry;
}

}

const std::vector<TForm*>& TForm::All()
{
    return Registry().forms;
}

TForm* TForm::FromHandle(const platform::Window* window)
{
    for (TForm* form : Registry().forms) {
        if (form->Handle() == window)
            return form;
    }
    return nullptr;
}

TForm* TForm::MainForm()
{
    return Registry().main;
}

void TForm::SetMainForm(TForm* form)
{
    Registry().main = form;
}

TForm* TForm::ActiveForm()
{
    return Registry().active;
}

void TForm::SetApplicationIcon(const platform::IconImage& icon)
{
    Registry().icon = icon;
}

TForm::TForm(TComponent* owner)
    : TScrolledArea(owner)
{
    m_font.OnChange = [this] {
        for (TControl* control : Controls())
            control->FontChanged();
        Invalidate();
    };
    Registry().forms.push_back(this);
}

TForm::~TForm()
{
    FormRegistry& registry = Registry();
    std::erase(registry.forms, this);
    if (registry.main == this)
        registry.main = nullptr;
    if (registry.active == this)
        registry.active = nullptr;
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
        TForm* over = ActiveForm() ? ActiveForm() : MainForm();
        owner = over && over != this ? over->Handle() : nullptr;
    }
    m_window
        = Loop().Display().CreateWindow({ .kind = m_window_kind, .owner = owner, .outer = BoundsRect() });
    m_window->SetTitle(m_caption);
    m_window->SetIcon(Registry().icon);
    UpdateScrollBars();
}

void TForm::Show()
{
    CreateHandle();
    // An error in the show handler is reported, and the window still comes up as the handler left it.
    try {
        DoShow();
    } catch (...) {
        Loop().ReportException();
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
    if (MainForm() == this)
        Loop().Terminate();
    else
        m_modal_result = mrCancel;
}

int TForm::ShowModal()
{
    TForm* previously_active = ActiveForm();
    std::vector<TForm*> disabled;
    for (TForm* form : All()) {
        if (form != this && form->Enabled()) {
            form->SetEnabled(false);
            disabled.push_back(form);
        }
    }
    m_modal_result = mrNone;
    Show();
    toolkit::EventLoop& loop = Loop();
    loop.RunUntil([this, &loop] { return m_modal_result != mrNone || loop.Terminated(); });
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

void TForm::BoundsChanged()
{
    if (m_window)
        m_window->SetOuterBounds(BoundsRect());
    TScrolledArea::BoundsChanged();
}

void TForm::ControlBoundsChanged(TControl& control)
{
    // A control that hides while it holds the mouse stops what the mouse started.
    if (!control.Visible() && m_capture == &control)
        CancelCapture();
    TScrolledArea::ControlBoundsChanged(control);
}

void TForm::DescendantRemoved(TControl& control)
{
    // The control may hold the one that has the mouse or the focus.
    auto holds = [&control](const TControl* inner) {
        for (; inner; inner = inner->Parent()) {
            if (inner == &control)
                return true;
        }
        return false;
    };
    if (holds(m_capture))
        CancelCapture();
    if (holds(m_active_control))
        m_active_control = nullptr;
}

void TForm::InvalidateRect(const Rect& area)
{
    m_damage.Add(area.Intersected({ 0, 0, ClientWidth(), ClientHeight() }));
}

void TForm::Invalidate()
{
    InvalidateRect({ 0, 0, ClientWidth(), ClientHeight() });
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
    // A failure is reported after the whole frame is out: a window some systems
    // do not ask to repaint would otherwise stay unpainted behind the error box.
    std::exception_ptr failure;
    {
        TCanvas canvas(m_window->BackBuffer());
        for (const Rect& rect : rects) {
            canvas.ClipTo(rect);
            try {
                PaintTree(canvas);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    m_window->Present(rects);
    if (failure)
        std::rethrow_exception(failure);
}

void TForm::PublishAccessibility()
{
    if (!m_window || !m_shown || !Loop().Display().AccessibilityActive()) {
        // A client that comes later gets the whole tree anew.
        m_published.reset();
        return;
    }
    platform::AccessibleNode tree = toolkit::AccessibleTree(*this);
    if (m_published && *m_published == tree)
        return;
    m_window->SetAccessibleTree(tree);
    m_published = std::move(tree);
}

void TForm::HandleAccessibleRequest(const platform::Event& event)
{
    if (!m_enabled)
        return;
    if (event.node == AccessibleId()) {
        if (event.kind == platform::EventKind::AccessibleFocus)
            m_window->Activate();
        return;
    }
    TControl* control = toolkit::FindAccessibleControl(*this, event.node);
    if (!control)
        return;
    if (event.kind == platform::EventKind::AccessibleSetValue) {
        control->AccessibleSetValue(event.value);
        return;
    }
    // As a click would: only a control that takes the focus from the keyboard takes it.
    auto* focusable = dynamic_cast<TWinControl*>(control);
    if (!focusable || !focusable->TabStop() || !focusable->CanFocus())
        return;
    focusable->SetFocus();
    if (!m_active)
        m_window->Activate();
}

void TForm::Paint(TCanvas& canvas)
{
    for (const Rect& r : UncoveredArea(canvas.ClipRect()).Rects())
        canvas.FillRect(r, m_color);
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
    case EventKind::Scroll:
        if (m_enabled)
            Wheel({ event.scroll.right, event.scroll.down }, event.modifiers, event.position);
        return;
    case EventKind::BufferLost:
        Invalidate();
        return;
    case EventKind::ResolutionChanged:
        FollowResolution(event.value);
        ScrollBarsFollowResolution();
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
        Registry().active = this;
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
    case EventKind::AccessibleSetValue:
    case EventKind::AccessibleFocus:
        HandleAccessibleRequest(event);
        return;
    case EventKind::AccessibilityChanged:
        return;
    }
}

void TForm::HandleMouse(const platform::Event& event)
{
    using platform::EventKind;
    if (event.kind == EventKind::ButtonDown && event.button >= platform::Button::WheelUp) {
        Wheel(WheelTurn::OfButton(event.button), event.modifiers, event.position);
        return;
    }
    auto local_to = [&](const TControl& control) {
        Point origin = PositionOf(control);
        return Point { event.position.x - origin.x, event.position.y - origin.y };
    };

    if (event.kind == EventKind::ButtonDown) {
        // The control under the first button pressed gets the mouse until all are up.
        if (m_buttons_down == 0) {
            ReleaseCapture();
            m_capture = ControlAt(event.position);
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

void TForm::Wheel(WheelTurn turn, uint32_t modifiers, Point at)
{
    // Ctrl turns the focused control wherever the pointer is (the zoom gesture);
    // otherwise the control under the pointer, or the nearest container of it
    // that has a use for the wheel, takes the turn.
    if (modifiers & platform::Modifier::Control) {
        if (m_active_control && m_active_control->MouseWheel(turn, modifiers))
            return;
    }
    for (TControl* control = ControlAt(at); control && control != this; control = control->Parent()) {
        if (control->MouseWheel(turn, modifiers))
            return;
    }
    MouseWheel(turn, modifiers);
}

void TForm::ReadDescription()
{
    std::string name(ClassName());
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    toolkit::ReadForm(*this, name, FindResource(name));
}

namespace {

// The font's parts, as properties of the form.
void SetFontCharset(TForm& form, int charset)
{
    form.Font().SetCharset(charset);
}
int FontCharset(const TForm& form)
{
    return form.Font().Charset();
}
void SetFontColor(TForm& form, TColor color)
{
    form.Font().SetColor(color);
}
TColor FontColor(const TForm& form)
{
    return form.Font().Color();
}
void SetFontHeight(TForm& form, int height)
{
    form.Font().SetHeight(height);
}
int FontHeight(const TForm& form)
{
    return form.Font().Height();
}
void SetFontName(TForm& form, std::string name)
{
    form.Font().SetName(std::move(name));
}
std::string FontName(const TForm& form)
{
    return form.Font().Name();
}
void SetFontStyle(TForm& form, unsigned style)
{
    form.Font().SetStyle(style);
}
unsigned FontStyle(const TForm& form)
{
    return form.Font().Style();
}
// Stored by the designer; construction here has only the one order.
void SetOldCreateOrder(TForm&, bool)
{
}

constexpr toolkit::NamedValue k_charsets[]
    = { { "DEFAULT_CHARSET", DEFAULT_CHARSET }, { "ANSI_CHARSET", 0 } };
constexpr toolkit::NamedValue k_font_styles[] = { { "fsBold", fsBold }, { "fsItalic", fsItalic },
    { "fsUnderline", fsUnderline }, { "fsStrikeOut", fsStrikeOut } };
constexpr toolkit::NamedValue k_window_states[]
    = { { "wsNormal", wsNormal }, { "wsMinimized", wsMinimized }, { "wsMaximized", wsMaximized } };
// Far beyond any readable text, and far from the int limits that scaling multiplies towards.
constexpr toolkit::IntRange k_font_height_range { -10000, 10000 };

constexpr toolkit::Property k_form_properties[] = {
    { "Caption", toolkit::Text<&TForm::SetCaption, &TForm::Caption>() },
    { "Color", toolkit::Colour<&TForm::SetColor, &TForm::Color>() },
    { "Font.Charset", toolkit::Enum<&SetFontCharset, &FontCharset>(k_charsets) },
    { "Font.Color", toolkit::Colour<&SetFontColor, &FontColor>() },
    { "Font.Height", toolkit::Int<&SetFontHeight, &FontHeight>(k_font_height_range) },
    { "Font.Name", toolkit::Text<&SetFontName, &FontName>() },
    { "Font.Style", toolkit::SetOf<&SetFontStyle, &FontStyle>(k_font_styles) },
    { "OldCreateOrder", toolkit::Bool<&SetOldCreateOrder>() },
    { "OnShow", toolkit::Event<&TForm::OnShow>() },
    { "PixelsPerInch", toolkit::Int<&TForm::SetPixelsPerInch, &TForm::PixelsPerInch>(toolkit::k_positive) },
    { "TextHeight", toolkit::Int<&TForm::SetTextHeight, &TForm::TextHeight>(toolkit::k_positive) },
    { "AutoScroll", toolkit::Bool<&TForm::SetAutoScroll, &TForm::AutoScroll>() },
    { "WindowState", toolkit::Enum<&TForm::SetWindowState, &TForm::WindowState>(k_window_states) },
};

}

constinit const toolkit::PropertyTable TForm::k_properties { &TWinControl::k_properties, k_form_properties };

void TForm::Loaded()
{
    m_described_font_height = m_font.Height();
    FollowResolution(Loop().Display().Dpi());
}

void TForm::FollowResolution(int dpi)
{
    if (!m_described_font_height)
        return;
    int height = MulDiv(*m_described_font_height, dpi, m_pixels_per_inch);
    if (height != m_font.Height())
        m_font.SetHeight(height);
    int measured = toolkit::LineHeight(m_font);
    if (measured != m_text_height) {
        ScaleControls(measured, m_text_height);
        m_text_height = measured;
    }
}

void TForm::ScaleControls(int multiplier, int divider)
{
    for (TControl* control : Controls()) {
        int left = MulDiv(control->Left(), multiplier, divider);
        int top = MulDiv(control->Top(), multiplier, divider);
        int right = MulDiv(control->BoundsRect().Right(), multiplier, divider);
        int bottom = MulDiv(control->BoundsRect().Bottom(), multiplier, divider);
        control->SetBounds(left, top, right - left, bottom - top);
        control->FontChanged();
    }
}
