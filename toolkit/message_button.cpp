// SPDX-License-Identifier: MIT
#include "toolkit/message_button.h"

#include "platform/keys.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/system_metrics.h"

namespace {

constexpr const char* k_caption = "OK";

}

TMessageButton::TMessageButton(TComponent* owner)
    : TWinControl(owner)
{
    SetTabStop(true);
}

void TMessageButton::KeyDown(uint32_t key, uint32_t)
{
    using namespace platform;
    // Enter and Escape answer through Click at once, while Space only pushes the button in and
    // lets KeyUp answer.
    if (key == Key::Return || key == Key::KeypadEnter || key == Key::Escape)
        Click();
    else if (key == Key::Space) {
        m_space_held = true;
        SetPushed(true);
    }
}

void TMessageButton::KeyUp(uint32_t key, uint32_t)
{
    // Only a Space that went down on this button answers when it is released.
    if (key == platform::Key::Space && m_space_held) {
        m_space_held = false;
        SetPushed(false);
        Click();
    }
}

void TMessageButton::MouseDown(int button, uint32_t modifiers, Point at)
{
    TWinControl::MouseDown(button, modifiers, at);
    if (button == platform::Button::Left) {
        m_mouse_held = true;
        SetPushed(true);
    }
}

void TMessageButton::MouseMove(uint32_t modifiers, Point at)
{
    TWinControl::MouseMove(modifiers, at);
    // While the mouse is held, the pushed look follows whether the pointer is over the button.
    if (m_mouse_held)
        SetPushed(Rect { 0, 0, Width(), Height() }.Contains(at));
}

void TMessageButton::MouseUp(int button, uint32_t modifiers, Point at)
{
    // The held state and the pushed look are cleared before the base class handles the release.
    if (button == platform::Button::Left) {
        m_mouse_held = false;
        SetPushed(false);
    }
    TWinControl::MouseUp(button, modifiers, at);
}

void TMessageButton::CancelMode()
{
    m_mouse_held = false;
    // Clearing both holds keeps a later Space release from answering, and the pushed look is
    // dropped at once.
    m_space_held = false;
    SetPushed(false);
}

void TMessageButton::Paint(TCanvas& canvas)
{
    Rect box { 0, 0, Width(), Height() };
    canvas.FillRect(box, m_pushed ? toolkit::k_held_colour : toolkit::k_button_colour);
    canvas.FrameRect(box, Focused() ? clHighlight : clBtnShadow);
    // Set once: the box's font does not change while it is up.
    if (!m_caption)
        m_caption = toolkit::TextLine(Font(), k_caption);
    platform::Size extent = m_caption->Extent();
    int shift = m_pushed ? 1 : 0;
    canvas.TextOut(
        { (Width() - extent.width) / 2 + shift, (Height() - extent.height) / 2 + shift }, *m_caption);
    if (Focused()) {
        // The focus rectangle is inset on every side by the system's focus inset.
        int inset = toolkit::SystemMetrics::Current().focus_inset;
        canvas.DrawFocusRect({ inset, inset, Width() - 2 * inset, Height() - 2 * inset });
    }
}

bool TMessageButton::DescribeAccessible(platform::AccessibleNode& node) const
{
    using namespace platform::AccessibleState;
    node.role = platform::AccessibleRole::PushButton;
    node.name = k_caption;
    // Pressable is set because AccessiblePress answers through Click, just as a mouse click does.
    node.states |= Focusable | Pressable | (Focused() ? platform::AccessibleState::Focused : 0);
    return true;
}

void TMessageButton::SetPushed(bool pushed)
{
    // The button repaints only when its look changes, so repeated mouse moves over it cost
    // nothing.
    if (pushed != m_pushed) {
        m_pushed = pushed;
        Invalidate();
    }
}
