// SPDX-License-Identifier: MIT
#include "toolkit/message_form.h"

#include "toolkit/accessible_text_style.h"
#include "toolkit/event_loop.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/graphics/wrap_text.h"
#include "toolkit/message_button.h"
#include "toolkit/system_metrics.h"

#include <algorithm>

namespace {

// The least width of the box's client area, where the monitor has room for it.
constexpr int k_least_width = 200;

// A red disc with a white cross, drawn for a 32-pixel sign and scaled to the size given.
void DrawStopIcon(TCanvas& canvas, platform::Point at, int size)
{
    auto scaled = [size](int pixels) { return (pixels * size + 16) / 32; };
    int rim = scaled(1);
    canvas.Ellipse({ at.x + rim, at.y + rim, size - 2 * rim, size - 2 * rim }, toolkit::k_stop_colour,
        toolkit::k_stop_rim_colour);
    int c = size / 2, arm = scaled(7);
    double stroke = 3.5 * size / 32;
    canvas.Line({ at.x + c - arm, at.y + c - arm }, { at.x + c + arm, at.y + c + arm }, stroke, clWhite);
    canvas.Line({ at.x + c + arm, at.y + c - arm }, { at.x + c - arm, at.y + c + arm }, stroke, clWhite);
}

}

TMessageForm::TMessageForm(TComponent* owner)
    : TForm(owner)
{
    SetWindowKind(platform::WindowKind::Dialog);
    SetAutoScroll(false);
    int dpi = toolkit::EventLoop::Current()->Display().Dpi();
    Font().SetHeight(-(11 * dpi + 48) / 96);
    m_button = TComponent::Create<TMessageButton>(this);
    m_button->SetParent(this);
    // The box answers for its button, so the button needs to know nothing of forms.
    m_button->OnClick = [this](TObject*) { SetModalResult(mrOk); };
}

void TMessageForm::Layout(const std::string& caption, const std::string& text)
{
    SetCaption(caption);
    m_text = text;
    const int margin = m_metrics.spacing, icon_size = m_metrics.icon_size;
    const platform::Size button_size = m_metrics.button_size;
    TForm* over = ActiveForm() ? ActiveForm() : MainForm();
    platform::Display& display = toolkit::EventLoop::Current()->Display();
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
    int least_width = std::max(button_size.width + 2 * margin, std::min(k_least_width, fitting_width));

    // The text in lines that leave the box room on the monitor, frame included.
    int text_left = margin + icon_size + margin;
    int line_height = toolkit::LineHeight(Font());
    int most_width = std::max({ monitor.width * 3 / 4 - text_left - 2 * margin,
        std::min(k_least_width, fitting_width - text_left - 2 * margin), 1 });
    int most_height = std::max(line_height, monitor.height * 3 / 4 - 4 * margin - button_size.height);
    m_lines.clear();
    int text_width = 0;
    std::vector<std::string> wrapped
        = toolkit::WrapText(Font(), text, most_width, size_t(most_height / line_height));
    for (const std::string& line : wrapped) {
        m_lines.emplace_back(Font(), line);
        text_width = std::max(text_width, m_lines.back().Extent().width);
    }
    m_text_whole = wrapped.size() == 1 && wrapped[0] == text;
    // An empty text still takes a line's height.
    int text_height = int(m_lines.size()) * line_height;
    // A line may end in a space or the ellipsis past the wrapping width; on a narrow monitor
    // that much is cut off rather than the box.
    int width = std::max(text_left + text_width + 2 * margin, least_width);
    width = std::min(width, std::max(fitting_width, least_width));
    int body = std::max(icon_size, text_height);
    m_text_area = { text_left, margin + (body - text_height) / 2, text_width, text_height };
    int height = margin + body + margin + button_size.height + margin;
    m_button->SetBounds((width - button_size.width) / 2, height - margin - button_size.height,
        button_size.width, button_size.height);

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
    const int margin = m_metrics.spacing, icon_size = m_metrics.icon_size;
    DrawStopIcon(canvas, { margin, margin }, icon_size);
    int line_height = toolkit::LineHeight(Font());
    int top = m_text_area.y;
    for (const toolkit::TextLine& line : m_lines) {
        canvas.TextOut({ m_text_area.x, top }, line);
        top += line_height;
    }
}

void TMessageForm::DescribeAccessibleParts(platform::AccessibleNode& node) const
{
    const int margin = m_metrics.spacing, icon_size = m_metrics.icon_size;
    platform::AccessibleNode icon;
    icon.id = m_icon_id;
    icon.role = platform::AccessibleRole::Image;
    icon.name = "Error";
    icon.bounds = { margin, margin, icon_size, icon_size };
    node.children.push_back(std::move(icon));

    platform::AccessibleNode message;
    message.id = m_text_id;
    message.role = platform::AccessibleRole::Label;
    message.name = message.text = m_text;
    message.bounds = m_text_area;
    if (!m_lines.empty())
        message.text_style = toolkit::AccessibleTextStyleOf(Font(), m_lines[0], Color());
    // A wrapped or shortened text is drawn in other characters than its own: its glyphs name none.
    if (m_text_whole)
        message.character_boxes = toolkit::AccessibleCharacterBoxes(m_lines[0]);
    node.children.push_back(std::move(message));
}

void ShowMessageBox(const std::string& caption, const std::string& text)
{
    // The box lives only while it is answered, so it is not left in the application's ownership.
    TMessageForm box(nullptr);
    box.Layout(caption, text);
    box.ShowModal();
}
