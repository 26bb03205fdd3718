// SPDX-License-Identifier: MIT
// A form's window life: its window made, shown, hidden and closed, modality, the focus among its
// controls and the capture of the mouse; its events routed to them.
#include "toolkit/form.h"

#include "platform/keys.h"
#include "toolkit/event_loop.h"

#include <utility>
#include <vector>

namespace {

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
    m_accessible_tree_stale = true;
    if (m_window)
        m_window->SetTitle(m_caption);
}

void TForm::SetColor(TColor color)
{
    m_color = color;
    if (m_window)
        m_window->SetBackground(toolkit::ColorToRGB(m_color));
    Invalidate();
}

void TForm::SetActiveControl(TWinControl* control)
{
    if (control == m_active_control)
        return;
    TWinControl* previous = m_active_control;
    m_active_control = control;
    m_accessible_tree_stale = true;
    if (previous)
        previous->FocusChanged();
    if (control)
        control->FocusChanged();
}

void TForm::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    m_accessible_tree_stale = true;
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
    m_window->SetBackground(toolkit::ColorToRGB(m_color));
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
    m_modal = true;
    Show();
    toolkit::EventLoop& loop = Loop();
    loop.RunUntil([this, &loop] { return m_modal_result != mrNone || loop.Terminated(); });
    Hide();
    m_modal = false;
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
    case EventKind::PaletteChanged:
        Invalidate();
        return;
    case EventKind::ResolutionChanged:
        m_shortage_reported = false;
        FollowResolution(event.value);
        ScrollBarsFollowResolution();
        Invalidate();
        return;
    case EventKind::Resize:
        // Another size asks memory anew: a shortage there is news.
        m_shortage_reported = false;
        UpdateScrollBars();
        InvalidateRect({ 0, 0, event.size.width, event.size.height });
        return;
    case EventKind::CloseRequest:
        // Even under a modal box: the user must always be able to end the program.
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
        m_accessible_tree_stale = true;
        Registry().active = this;
        if (!m_active_control)
            FocusFirstControl();
        if (m_active_control)
            m_active_control->FocusChanged();
        return;
    case EventKind::FocusOut:
        m_active = false;
        m_accessible_tree_stale = true;
        CancelCapture();
        if (m_active_control)
            m_active_control->FocusChanged();
        return;
    case EventKind::AccessibleSetValue:
    case EventKind::AccessibleFocus:
    case EventKind::AccessiblePress:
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
