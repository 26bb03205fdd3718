// SPDX-License-Identifier: MIT
#include "toolkit/message_form.h"

#include "platform/keys.h"
#include "toolkit/core/utf8.h"
#include "toolkit/event_loop.h"
#include "toolkit/graphics/canvas.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr int k_margin = 12;
constexpr int k_icon_size = 32;
constexpr platform::Size k_button_size { 75, 23 };
// The least width of the box's client area, where the monitor has room for it.
constexpr int k_least_width = 200;

// A red disc with a white cross.
void DrawStopIcon(TCanvas& canvas, platform::Point at)
{
    canvas.Ellipse({ at.x + 1, at.y + 1, k_icon_size - 2, k_icon_size - 2 }, toolkit::k_stop_colour,
        toolkit::k_stop_rim_colour);
    int c = k_icon_size / 2;
    canvas.Line({ at.x + c - 7, at.y + c - 7 }, { at.x + c + 7, at.y + c + 7 }, 3.5, clWhite);
    canvas.Line({ at.x + c + 7, at.y + c - 7 }, { at.x + c - 7, at.y + c + 7 }, 3.5, clWhite);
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
        m_mouse_held = false;
        m_space_held = false;
        SetPushed(false);
    }

    void Click() override
    {
        Press();
        TWinControl::Click();
    }

    void Paint(TCanvas& canvas) override
    {
        Rect box { 0, 0, Width(), Height() };
        canvas.FillRect(box, m_pushed ? toolkit::k_held_colour : toolkit::k_button_colour);
        canvas.FrameRect(box, Focused() ? clHighlight : clBtnShadow);
        // Set once: the box's font does not change while it is up.
        if (!m_caption)
            m_caption = toolkit::TextLine(Font(), "OK");
        platform::Size extent = m_caption->Extent();
        int shift = m_pushed ? 1 : 0;
        canvas.TextOut(
            { (Width() - extent.width) / 2 + shift, (Height() - extent.height) / 2 + shift }, *m_caption);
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
    std::optional<toolkit::TextLine> m_caption;
    bool m_mouse_held { false };
    bool m_space_held { false };
};

TMessageForm::TMessageForm(TComponent* owner)
    : TForm(owner)
{
    SetWindowKind(platform::WindowKind::Dialog);
    SetAutoScroll(false);
    int dpi = toolkit::CurrentEventLoop()->Display().Dpi();
    Font().SetHeight(-(11 * dpi + 48) / 96);
    m_button = TComponent::Create<Button>(this);
    m_button->SetParent(this);
}

namespace {

// The text in lines no wider than `width`: broken at spaces, a word too long
// for a line broken between characters, at most `max_lines` of them (the last
// then ending in an ellipsis).
std::vector<std::string> WrapText(const TFont& font, std::string_view text, int width, size_t max_lines)
{
    std::vector<std::string> lines(1);
    int line_width = 0;
    auto width_of = [&](std::string_view part) { return toolkit::TextExtent(font, part).width; };
    int space = width_of(" ");
    auto new_line = [&] {
        lines.emplace_back();
        line_width = 0;
    };
    for (size_t at = 0; at < text.size() && lines.size() <= max_lines;) {
        if (text[at] == '\n') {
            new_line();
            ++at;
            continue;
        }
        size_t end = text.find_first_of(" \n", at);
        std::string_view word
            = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at += word.size();
        bool spaced = at < text.size() && text[at] == ' ';
        if (spaced)
            ++at;
        int word_width = width_of(word);
        if (line_width > 0 && line_width + word_width > width)
            new_line();
        if (word_width <= width) {
            lines.back() += word;
            line_width += word_width;
        } else {
            // Character by character; never inside a character's bytes.
            for (size_t i = 0; i < word.size() && lines.size() <= max_lines;) {
                size_t next = i;
                toolkit::NextCharacter(word, next);
                std::string_view character = word.substr(i, next - i);
                int character_width = width_of(character);
                if (line_width > 0 && line_width + character_width > width)
                    new_line();
                lines.back() += character;
                line_width += character_width;
                i = next;
            }
        }
        if (spaced) {
            lines.back() += ' ';
            line_width += space;
        }
    }
    if (lines.size() > max_lines) {
        lines.resize(max_lines);
        lines.back() += "\u2026";
    }
    return lines;
}

}

void TMessageForm::Layout(const std::string& caption, const std::string& text)
{
    SetCaption(caption);
    m_text = text;
    toolkit::EventLoop& loop = *toolkit::CurrentEventLoop();
    TForm* over = loop.ActiveForm() ? loop.ActiveForm() : loop.MainForm();
    platform::Display& display = loop.Display();
    Rect anchor = over && over->Handle() ? over->Handle()->OuterBounds() : display.MonitorArea({ 0, 0 });
    Rect monitor = display.MonitorArea({ anchor.x + anchor.width / 2, anchor.y + anchor.height / 2 });

    // A first window tells the frame, so that the box can be fitted to the monitor outside it.
    SetBounds(0, 0, k_least_width, k_least_width);
    CreateHandle();
    platform::Size provisional = Handle()->ClientSize();
    int frame_width = k_least_width - provisional.width, frame_height = k_least_width - provisional.height;
    // The widest client that the monitor shows whole; a screen narrower than the box's least
    // width takes a narrower box, as long as the button fits.
    int fitting_width = monitor.width - frame_width;
    int least_width = std::max(k_button_size.width + 2 * k_margin, std::min(k_least_width, fitting_width));

    // The text in lines that leave the box room on the monitor, frame included.
    int text_left = k_margin + k_icon_size + k_margin;
    int line_height = toolkit::LineHeight(Font());
    int most_width = std::max({ monitor.width * 3 / 4 - text_left - 2 * k_margin,
        std::min(k_least_width, fitting_width - text_left - 2 * k_margin), 1 });
    int most_height = std::max(line_height, monitor.height * 3 / 4 - 4 * k_margin - k_button_size.height);
    m_lines.clear();
    int text_width = 0;
    for (const std::string& line : WrapText(Font(), text, most_width, size_t(most_height / line_height))) {
        m_lines.emplace_back(Font(), line);
        text_width = std::max(text_width, m_lines.back().Extent().width);
    }
    // An empty text still takes a line's height.
    int text_height = int(m_lines.size()) * line_height;
    // A line may end in a space or the ellipsis past the wrapping width; on a narrow monitor
    // that much is cut off rather than the box.
    int width = std::max(text_left + text_width + 2 * k_margin, least_width);
    width = std::min(width, std::max(fitting_width, least_width));
    int body = std::max(k_icon_size, text_height);
    int height = k_margin + body + k_margin + k_button_size.height + k_margin;
    m_button->SetBounds((width - k_button_size.width) / 2, height - k_margin - k_button_size.height,
        k_button_size.width, k_button_size.height);

    // The outer frame centred over the active form, kept on that form's monitor.
    int outer_width = width + frame_width, outer_height = height + frame_height;
    int left = anchor.x + (anchor.width - outer_width) / 2;
    int top = anchor.y + (anchor.height - outer_height) / 2;
    left = std::clamp(left, monitor.x, std::max(monitor.x, monitor.Right() - outer_width));
    top = std::clamp(top, monitor.y, std::max(monitor.y, monitor.Bottom() - outer_height));
    SetBounds(left, top, outer_width, outer_height);
}

void TMessageForm::Paint(TCanvas& canvas)
{
    TForm::Paint(canvas);
    DrawStopIcon(canvas, { k_margin, k_margin });
    int line_height = toolkit::LineHeight(Font());
    int text_height = int(m_lines.size()) * line_height;
    int top = k_margin + (std::max(k_icon_size, text_height) - text_height) / 2;
    for (const toolkit::TextLine& line : m_lines) {
        canvas.TextOut({ k_margin + k_icon_size + k_margin, top }, line);
        top += line_height;
    }
}

void ShowMessageBox(const std::string& caption, const std::string& text)
{
    // The box lives only while it is answered, so it is not left in the application's ownership.
    TMessageForm box(nullptr);
    box.Layout(caption, text);
    box.ShowModal();
}
