/*
 * Shows a modal error box with a stop sign drawn in cairo, the message and one OK button. The
 * nested Button follows Space and the left mouse button to show itself pushed in, and answers by
 * setting the form's modal result to mrOk. Show builds the box on the stack, lays it out and runs
 * it modally. Layout sizes the client from the text's extent, creates the window to learn the
 * frame's size, and then centres the whole window over the active form, kept on that form's
 * monitor.
 */
#include "toolkit/message_box.h"

#include "platform/keys.h"
#include "toolkit/application.h"
#include "toolkit/canvas.h"
#include "toolkit/text.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// The spacing, the sign's size and the button's size in pixels, shared by layout and painting.
constexpr int k_margin = 12;
constexpr int k_icon_size = 32;
constexpr platform::Size k_button_size { 75, 23 };

void DrawStopIcon(cairo_t* cr, platform::Point at)
{
    // c is 16: a disc of radius 15 leaves room for its one-pixel rim inside the 32-pixel square,
    // and the cross's arms run from 9 to 23.
    double c = k_icon_size / 2.0;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_translate(cr, at.x, at.y);
    cairo_arc(cr, c, c, c - 1, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
    // The path is kept so that the dark rim is stroked around the same circle.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.55, 0.0, 0.0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, c - 7, c - 7);
    cairo_line_to(cr, c + 7, c + 7);
    cairo_move_to(cr, c + 7, c - 7);
    cairo_line_to(cr, c - 7, c + 7);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}

class TMessageForm::Button : public TWinControl {
public:
    explicit Button(TComponent* owner)
        : TWinControl(owner)
    {
        SetTabStop(true);
    }

    // Enter and Escape answer at once; Space, like the mouse, pushes the button in and
    // answers when it is let go.
    void KeyDown(uint32_t key, uint32_t) override
    {
        using namespace platform;
        if (key == Key::Return || key == Key::KeypadEnter || key == Key::Escape)
            Press();
        else if (key == Key::Space) {
            m_space_held = true;
            SetPushed(true);
        }
    }

    void KeyUp(uint32_t key, uint32_t) override
    {
        // Only a Space that went down on this button answers when it is let go.
        if (key == platform::Key::Space && m_space_held) {
            m_space_held = false;
            SetPushed(false);
            Press();
        }
    }

    void MouseDown(int button, uint32_t modifiers, Point at) override
    {
        TWinControl::MouseDown(button, modifiers, at);
        if (button == platform::Button::Left) {
            m_mouse_held = true;
            SetPushed(true);
        }
    }

    void MouseMove(uint32_t modifiers, Point at) override
    {
        TWinControl::MouseMove(modifiers, at);
        // While the mouse is held, the button looks pushed only when the pointer is over it.
        if (m_mouse_held)
            SetPushed(Rect { 0, 0, Width(), Height() }.Contains(at));
    }

    void MouseUp(int button, uint32_t modifiers, Point at) override
    {
        if (button == platform::Button::Left) {
            m_mouse_held = false;
            SetPushed(false);
        }
        TWinControl::MouseUp(button, modifiers, at);
    }

    void CancelMode() override
    {
        // Clearing both holds keeps a later Space release from answering.
        m_mouse_held = false;
        m_space_held = false;
        SetPushed(false);
    }

    void Click() override
    {
        // Press sets the form's modal result to mrOk before the base Click runs.
        Press();
        TWinControl::Click();
    }

    void Paint(TCanvas& canvas) override
    {
        Rect box { 0, 0, Width(), Height() };
        canvas.FillRect(box, m_pushed ? TColor(0xF7E4CC) : TColor(0xE1E1E1));
        canvas.FrameRect(box, Focused() ? clHighlight : clBtnShadow);
        platform::Size extent = TextExtent(Font(), "OK");
        int shift = m_pushed ? 1 : 0;
        canvas.TextOut(
            { (Width() - extent.width) / 2 + shift, (Height() - extent.height) / 2 + shift }, Font(), "OK");
        if (Focused())
            canvas.DrawFocusRect({ 3, 3, Width() - 6, Height() - 6 });
    }

private:
    void SetPushed(bool pushed)
    {
        if (pushed != m_pushed) {
            m_pushed = pushed;
            Invalidate();
        }
    }
    void Press() { ParentForm()->SetModalResult(mrOk); }

    bool m_pushed { false };
    bool m_mouse_held { false };
    bool m_space_held { false };
};

TMessageForm::TMessageForm(TComponent* owner)
    : TForm(owner)
{
    SetWindowKind(platform::WindowKind::Dialog);
    SetAutoScroll(false);
    int dpi = Application->Display().Dpi();
    // This rounds to the nearest pixel: 96 dpi gives -(1056 + 48) / 96 = -11, and 144 dpi gives
    // -17.
    Font().SetHeight(-(11 * dpi + 48) / 96);
    m_button = TComponent::Create<Button>(this);
    m_button->SetParent(this);
}

void TMessageForm::Show(const std::string& caption, const std::string& text)
{
    // The box lives only while it is answered, so it is not left in the application's ownership.
    TMessageForm box(Application);
    box.Layout(caption, text);
    box.ShowModal();
}

void TMessageForm::Layout(const std::string& caption, const std::string& text)
{
    SetCaption(caption);
    m_text = text;
    // An empty text is measured as a space, so the body still takes a line's height.
    m_text_extent = TextExtent(Font(), text.empty() ? " " : text);
    int text_left = k_margin + k_icon_size + k_margin;
    // For example, a 300-pixel text gives 56 + 300 + 24 = 380, which beats the button's 99 and the
    // floor of 200.
    int width = std::max(
        { text_left + m_text_extent.width + 2 * k_margin, k_button_size.width + 2 * k_margin, 200 });
    int body = std::max(k_icon_size, m_text_extent.height);
    // With a 32-pixel body this gives 12 + 32 + 12 + 23 + 12 = 91, and the button sits at (152,
    // 56) in a 380-wide box.
    int height = k_margin + body + k_margin + k_button_size.height + k_margin;
    m_button->SetBounds((width - k_button_size.width) / 2, height - k_margin - k_button_size.height,
        k_button_size.width, k_button_size.height);

    // Learn the frame from a first window, then centre the outer frame over the active form,
    // kept on that form's monitor.
    SetBounds(0, 0, width, height);
    CreateHandle();
    platform::Size client = Handle()->ClientSize();
    // The frame is the width asked for minus the client width obtained: asking for 380 and getting
    // a 376 client gives an outer width of 380 + 4 = 384.
    int outer_width = 2 * width - client.width, outer_height = 2 * height - client.height;
    TForm* over = Application->ActiveForm() ? Application->ActiveForm() : Application->MainForm();
    platform::Display& display = Application->Display();
    // Without a form that has a window, the box is centred on the monitor that holds the origin.
    Rect anchor = over && over->Handle() ? over->Handle()->OuterBounds() : display.MonitorArea({ 0, 0 });
    Rect monitor = display.MonitorArea({ anchor.x + anchor.width / 2, anchor.y + anchor.height / 2 });
    int left = anchor.x + (anchor.width - outer_width) / 2;
    int top = anchor.y + (anchor.height - outer_height) / 2;
    // The upper bound never falls below the lower one, so a box wider than the monitor is pinned
    // to its left edge and clamp's range stays valid.
    left = std::clamp(left, monitor.x, std::max(monitor.x, monitor.Right() - outer_width));
    top = std::clamp(top, monitor.y, std::max(monitor.y, monitor.Bottom() - outer_height));
    SetBounds(left, top, outer_width, outer_height);
}

void TMessageForm::Paint(TCanvas& canvas)
{
    TForm::Paint(canvas);
    DrawStopIcon(canvas.Cairo(), { k_margin, k_margin });
    // The text is centred against the sign: a 16-pixel text in a 32-pixel body is drawn at 12 + 8
    // = 20.
    int body = std::max(k_icon_size, m_text_extent.height);
    canvas.TextOut(
        { k_margin + k_icon_size + k_margin, k_margin + (body - m_text_extent.height) / 2 }, Font(), m_text);
}
