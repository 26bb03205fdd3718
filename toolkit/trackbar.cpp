#include "toolkit/trackbar.h"

#include "platform/keys.h"
#include "toolkit/canvas.h"
#include "toolkit/form.h"
#include "toolkit/property_value.h"

#include <cairo.h>

#include <algorithm>

using namespace std::chrono_literals;

TTrackBar::TTrackBar(TComponent* owner)
    : TWinControl(owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 150, 45);
}

void TTrackBar::SetPosition(int position)
{
    if (!m_range.SetPosition(position))
        return;
    Invalidate();
    Changed();
}

void TTrackBar::SetMin(int min)
{
    bool moved = m_range.SetMin(min);
    Invalidate();
    if (moved)
        Changed();
}

void TTrackBar::SetMax(int max)
{
    bool moved = m_range.SetMax(max);
    Invalidate();
    if (moved)
        Changed();
}

void TTrackBar::UserMove(int position)
{
    if (m_range.SetPosition(position))
        Invalidate();
    Changed();
}

void TTrackBar::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TTrackBar::SetFrequency(int frequency)
{
    m_frequency = std::max(1, frequency);
    Invalidate();
}

void TTrackBar::SetThumbLength(int length)
{
    m_thumb_length = std::max(1, length);
    Invalidate();
}

int TTrackBar::Travel() const
{
    return std::max(0, Length() - 2 * ChannelMargin - ThumbWidth);
}

int TTrackBar::ThumbOffset(int position) const
{
    int64_t span = int64_t(Max()) - Min();
    if (span <= 0)
        return ChannelMargin;
    return ChannelMargin + int(((int64_t(position) - Min()) * Travel() + span / 2) / span);
}

int TTrackBar::PositionAt(int thumb_offset) const
{
    int travel = Travel();
    if (travel <= 0)
        return Min();
    int64_t offset = std::clamp(thumb_offset - ChannelMargin, 0, travel);
    int64_t span = int64_t(Max()) - Min();
    return int(Min() + (offset * span + travel / 2) / travel);
}

Rect TTrackBar::ThumbRect() const
{
    int along = ThumbOffset(Position());
    return Horizontal() ? Rect { along, ChannelMargin, ThumbWidth, m_thumb_length }
                        : Rect { ChannelMargin, along, m_thumb_length, ThumbWidth };
}

void TTrackBar::KeyDown(uint32_t key, uint32_t)
{
    using namespace platform;
    switch (key) {
    case Key::Left:
    case Key::Up:
        UserMove(m_range.Stepped(-1, LineSize()));
        break;
    case Key::Right:
    case Key::Down:
        UserMove(m_range.Stepped(1, LineSize()));
        break;
    case Key::PageUp:
        UserMove(m_range.Stepped(-1, PageSize()));
        break;
    case Key::PageDown:
        UserMove(m_range.Stepped(1, PageSize()));
        break;
    case Key::Home:
        UserMove(Min());
        break;
    case Key::End:
        UserMove(Max());
        break;
    default:
        break;
    }
}

void TTrackBar::KeyUp(uint32_t key, uint32_t)
{
    using namespace platform;
    switch (key) {
    case Key::Left:
    case Key::Up:
    case Key::Right:
    case Key::Down:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Home:
    case Key::End:
        Changed();
        break;
    default:
        break;
    }
}

void TTrackBar::MouseDown(int button, uint32_t modifiers, Point at)
{
    TWinControl::MouseDown(button, modifiers, at);
    if (button != platform::Button::Left || m_mode != Mode::Idle || !m_slider_visible)
        return;
    m_pointer = at;
    Rect thumb = ThumbRect();
    if (thumb.Contains(at)) {
        m_mode = Mode::Dragging;
        m_grab_offset = Along(at) - Along({ thumb.x, thumb.y });
        Invalidate();
        return;
    }
    m_mode = Mode::Paging;
    m_page_direction = Along(at) < Along({ thumb.x, thumb.y }) ? -1 : 1;
    PageTowardsPointer();
    m_page_timer.Start(300ms, 100ms, [this] { PageTowardsPointer(); });
}

void TTrackBar::PageTowardsPointer()
{
    // The thumb stops once it has reached the pointer.
    Rect thumb = ThumbRect();
    int start = Along({ thumb.x, thumb.y });
    int pointer = Along(m_pointer);
    bool beyond = m_page_direction < 0 ? pointer < start : pointer >= start + ThumbWidth;
    if (beyond)
        UserMove(m_range.Stepped(m_page_direction, PageSize()));
}

void TTrackBar::MouseMove(uint32_t modifiers, Point at)
{
    TWinControl::MouseMove(modifiers, at);
    m_pointer = at;
    if (m_mode == Mode::Dragging)
        UserMove(PositionAt(Along(at) - m_grab_offset));
}

void TTrackBar::MouseUp(int button, uint32_t modifiers, Point at)
{
    TWinControl::MouseUp(button, modifiers, at);
    if (button != platform::Button::Left || m_mode == Mode::Idle)
        return;
    m_page_timer.Stop();
    m_mode = Mode::Idle;
    Invalidate();
    Changed();
}

void TTrackBar::CancelMode()
{
    m_page_timer.Stop();
    if (m_mode != Mode::Idle)
        Invalidate();
    m_mode = Mode::Idle;
}

void TTrackBar::Paint(TCanvas& canvas)
{
    TForm* form = ParentForm();
    canvas.FillRect({ 0, 0, Width(), Height() }, form ? form->Color() : clBtnFace);
    bool horizontal = Horizontal();
    auto along_across = [horizontal](int along, int across, int along_size, int across_size) {
        return horizontal ? Rect { along, across, along_size, across_size }
                          : Rect { across, along, across_size, along_size };
    };

    // The channel: a sunken groove through the middle of the thumb.
    int channel_across = ChannelMargin + m_thumb_length / 2 - 2;
    Rect channel = along_across(ChannelMargin, channel_across, Length() - 2 * ChannelMargin, 4);
    canvas.FillRect(channel, TColor(0xEAEAE7));
    canvas.FillRect({ channel.x, channel.y, channel.width, 1 }, clBtnShadow);
    canvas.FillRect({ channel.x, channel.y, 1, channel.height }, clBtnShadow);
    canvas.FillRect({ channel.x, channel.Bottom() - 1, channel.width, 1 }, clBtnHighlight);
    canvas.FillRect({ channel.Right() - 1, channel.y, 1, channel.height }, clBtnHighlight);
    if (m_sel_end > m_sel_start) {
        int from = ThumbOffset(std::clamp(m_sel_start, Min(), Max())) + ThumbWidth / 2;
        int to = ThumbOffset(std::clamp(m_sel_end, Min(), Max())) + ThumbWidth / 2;
        canvas.FillRect(along_across(from, channel_across + 1, to - from + 1, 2), clHighlight);
    }

    // Ticks, one for every Frequency positions; positions closer than a pixel share one.
    if (m_tick_style == tsAuto) {
        int last = -1;
        auto tick_at = [&](int position) {
            int along = ThumbOffset(position) + ThumbWidth / 2;
            if (along == last)
                return;
            last = along;
            bool end = position == Min() || position == Max();
            int length = end ? 4 : 3;
            if (m_tick_marks != tmTopLeft)
                canvas.FillRect(along_across(along, ChannelMargin + m_thumb_length + 2, 1, length), clBlack);
            if (m_tick_marks != tmBottomRight)
                canvas.FillRect(along_across(along, ChannelMargin - 2 - length, 1, length), clBlack);
        };
        // Step by as many positions as share a pixel, so the loop draws about one tick a
        // pixel whatever the range, and still leaves no pixel out.
        int64_t span = int64_t(Max()) - Min();
        int64_t per_pixel = Travel() > 0 ? span / Travel() : span;
        int64_t step = m_frequency * std::max<int64_t>(1, per_pixel / m_frequency);
        for (int64_t position = Min(); position < Max(); position += step)
            tick_at(int(position));
        tick_at(Max());
    }

    if (m_slider_visible) {
        Rect thumb = ThumbRect();
        cairo_t* cr = canvas.Cairo();
        // A thumb pointing at the ticks.
        double x = thumb.x, y = thumb.y, w = thumb.width, h = thumb.height;
        if (horizontal && m_tick_marks == tmBottomRight) {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + w, y);
            cairo_line_to(cr, x + w, y + h - w / 2);
            cairo_line_to(cr, x + w / 2, y + h);
            cairo_line_to(cr, x, y + h - w / 2);
        } else {
            cairo_rectangle(cr, x, y, w, h);
        }
        cairo_close_path(cr);
        uint32_t face = m_mode == Mode::Dragging ? 0xCCE4F7 : 0xE5E5E5;
        cairo_set_source_rgb(cr, (face >> 16) / 255.0, ((face >> 8) & 0xFF) / 255.0, (face & 0xFF) / 255.0);
        cairo_fill_preserve(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_line_width(cr, 1);
        cairo_translate(cr, 0.5, 0.5);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        cairo_stroke(cr);
        cairo_translate(cr, -0.5, -0.5);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    }

    if (Focused())
        canvas.DrawFocusRect({ 0, 0, Width(), Height() });
}

void TTrackBar::SetProperty(std::string_view name, const PropertyValue& value)
{
    if (name == "Max")
        SetMax(value.Integer());
    else if (name == "Min")
        SetMin(value.Integer());
    else if (name == "Position")
        SetPosition(value.Integer());
    else if (name == "LineSize")
        SetLineSize(value.Integer());
    else if (name == "PageSize")
        SetPageSize(value.Integer());
    else if (name == "Frequency")
        SetFrequency(value.Integer());
    else if (name == "SelStart")
        SetSelStart(value.Integer());
    else if (name == "SelEnd")
        SetSelEnd(value.Integer());
    else if (name == "ThumbLength")
        SetThumbLength(value.Integer());
    else if (name == "SliderVisible")
        SetSliderVisible(value.Boolean());
    else if (name == "Orientation")
        SetOrientation(value.Enum<TTrackBarOrientation>(
            { { "trHorizontal", trHorizontal }, { "trVertical", trVertical } }));
    else if (name == "TickMarks")
        SetTickMarks(value.Enum<TTickMark>(
            { { "tmBottomRight", tmBottomRight }, { "tmTopLeft", tmTopLeft }, { "tmBoth", tmBoth } }));
    else if (name == "TickStyle")
        SetTickStyle(
            value.Enum<TTickStyle>({ { "tsNone", tsNone }, { "tsAuto", tsAuto }, { "tsManual", tsManual } }));
    else if (name == "OnChange")
        OnChange = value.Event();
    else
        TWinControl::SetProperty(name, value);
}
