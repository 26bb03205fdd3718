// SPDX-License-Identifier: MIT
#include "toolkit/trackbar.h"

#include "platform/fast_paths.h"
#include "platform/keys.h"
#include "toolkit/core/exception.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/property_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What each key does to the slider when pressed; its release ends the move.
enum class KeyMove { LineBack, LineForward, PageBack, PageForward, ToMin, ToMax };

// TTrackBar is a slider whose range and position live in the base's value store. Keys, the wheel
// and the base's pointer moves go through UserMove, which runs Changed even when the position
// stays put. The programmatic setters run Changed only when the position actually moves. Changed
// limits how deeply OnChange can set itself off again. Paint draws the channel, then the ticks,
// which fast paths cache as pixel bands per side, then the thumb and the focus rectangle. A
// property table maps stored names to the accessors and chains to the base slider's table.
std::optional<KeyMove> MoveForKey(uint32_t key)
{
    using namespace platform;
    switch (key) {
    case Key::Left:
    case Key::Up:
        return KeyMove::LineBack;
    case Key::Right:
    case Key::Down:
        return KeyMove::LineForward;
    case Key::PageUp:
        return KeyMove::PageBack;
    case Key::PageDown:
        return KeyMove::PageForward;
    case Key::Home:
        return KeyMove::ToMin;
    case Key::End:
        return KeyMove::ToMax;
    default:
        return std::nullopt;
    }
}

}

// Tab stop gives the slider keyboard focus; the two intervals go to the base slider.
TTrackBar::TTrackBar(TComponent* owner)
    : TAbstractSlider(owner, { 300ms, 100ms })
{
    SetTabStop(true);
    SetBounds(0, 0, 150, 45);
}

void TTrackBar::SetPosition(int position)
{
    // The value store clamps the position and reports false when nothing changed, so an unchanged
    // position neither repaints nor runs OnChange.
    if (!Values().SetPosition(position))
        return;
    Invalidate();
    Changed();
}

void TTrackBar::SetMin(int min)
{
    bool moved = Values().SetMin(min);
    // Always repaints, since a new range moves the thumb even when the position keeps its value;
    // OnChange runs only when the new bound clamps the position.
    Invalidate();
    if (moved)
        Changed();
}

void TTrackBar::SetMax(int max)
{
    bool moved = Values().SetMax(max);
    Invalidate();
    if (moved)
        Changed();
}

void TTrackBar::UserMove(int position)
{
    // Changed runs even when the position does not move, for example Home pressed at Min still
    // runs OnChange.
    if (Values().SetPosition(position))
        Invalidate();
    Changed();
}

bool TTrackBar::MouseWheel(WheelTurn turn, uint32_t)
{
    // Turning up gives a negative down, so it raises the slider. A non-finite turn is dropped but
    // still counts as handled.
    double raise = turn.right - turn.down;
    if (!std::isfinite(raise))
        return true;
    m_wheel_gathered += raise;
    // Fractions add up across turns. Example: three turns of 0.4 gather to 1.2, which gives one
    // notch and keeps 0.2. Truncation goes toward zero in both directions.
    double notches = std::trunc(m_wheel_gathered);
    if (notches == 0)
        return true;
    m_wheel_gathered -= notches;
    // The whole notches of one turn are one move, taken no further than the end: a device
    // may claim any number of them at once, and each a change of its own would keep the
    // program busy long after the slider stopped.
    constexpr double k_most_notches = INT_MAX;
    // The notches are clamped to the int range before conversion, since converting a double out of
    // that range to int is undefined.
    UserMove(Values().Stepped(int(std::clamp(notches, -k_most_notches, k_most_notches)), PageSize()));
    return true;
}

void TTrackBar::Changed()
{
    if (!OnChange)
        return;
    // A handler that moves the slider fires itself again inside the setter; one
    // that never settles would run until the stack ran out.
    constexpr int k_depth_limit = 64;
    if (m_change_depth >= k_depth_limit)
        throw Exception("The OnChange handler of " + (Name().empty() ? std::string("a slider") : Name())
            + " sets off itself without end");
    ++m_change_depth;
    try {
        OnChange(this);
    } catch (...) {
        // Restores the depth when the handler throws, so later changes are not blocked by a depth
        // they never reached.
        --m_change_depth;
        throw;
    }
    --m_change_depth;
}

void TTrackBar::SetFrequency(int frequency)
{
    // At least 1, since PaintTicks divides by the frequency.
    SetAndInvalidate(m_frequency, std::max(1, frequency));
}

void TTrackBar::SetThumbLength(int length)
{
    SetAndInvalidate(m_thumb_length, std::max(1, length));
}

int TTrackBar::Travel() const
{
    // The pixels the thumb's start can move over: the length less both margins and the thumb
    // width, never negative.
    return std::max(0, Length() - 2 * ChannelMargin - ThumbWidth);
}

int TTrackBar::ThumbOffsetAt(int position) const
{
    return ChannelMargin + toolkit::ThumbOffset(Values(), position, Travel());
}

Rect TTrackBar::ThumbRect() const
{
    int along = ThumbStart();
    return Horizontal() ? Rect { along, ChannelMargin, ThumbWidth, m_thumb_length }
                        : Rect { ChannelMargin, along, m_thumb_length, ThumbWidth };
}

void TTrackBar::KeyDown(uint32_t key, uint32_t)
{
    std::optional<KeyMove> move = MoveForKey(key);
    if (!move)
        return;
    switch (*move) {
    case KeyMove::LineBack:
        UserMove(Values().Stepped(-1, LineSize()));
        break;
    case KeyMove::LineForward:
        UserMove(Values().Stepped(1, LineSize()));
        break;
    case KeyMove::PageBack:
        UserMove(Values().Stepped(-1, PageSize()));
        break;
    case KeyMove::PageForward:
        UserMove(Values().Stepped(1, PageSize()));
        break;
    case KeyMove::ToMin:
        UserMove(Min());
        break;
    case KeyMove::ToMax:
        UserMove(Max());
        break;
    }
}

void TTrackBar::KeyUp(uint32_t key, uint32_t)
{
    if (MoveForKey(key))
        Changed();
}

void TTrackBar::PaintChannel(TCanvas& canvas) const
{
    canvas.FillRect({ 0, 0, Width(), Height() }, Color());
    // The channel: a sunken groove through the middle of the thumb.
    int channel_across = ChannelMargin + m_thumb_length / 2 - 2;
    Rect channel = AlongAcross(ChannelMargin, channel_across, Length() - 2 * ChannelMargin, 4);
    canvas.FillRect(channel, toolkit::k_channel_colour);
    // Shadow on the top and left edges and highlight on the bottom and right edges make the groove
    // look sunken.
    canvas.FillRect({ channel.x, channel.y, channel.width, 1 }, clBtnShadow);
    canvas.FillRect({ channel.x, channel.y, 1, channel.height }, clBtnShadow);
    canvas.FillRect({ channel.x, channel.Bottom() - 1, channel.width, 1 }, clBtnHighlight);
    canvas.FillRect({ channel.Right() - 1, channel.y, 1, channel.height }, clBtnHighlight);
    // The selection shows only when its end is past its start, and it runs between the thumb
    // centres at both positions, end pixel included.
    if (m_sel_end > m_sel_start) {
        int from = ThumbOffsetAt(m_sel_start) + ThumbWidth / 2;
        int to = ThumbOffsetAt(m_sel_end) + ThumbWidth / 2;
        canvas.FillRect(AlongAcross(from, channel_across + 1, to - from + 1, 2), clHighlight);
    }
}

Rect TTrackBar::AlongAcross(int along, int across, int along_size, int across_size) const
{
    return Horizontal() ? Rect { along, across, along_size, across_size }
                        : Rect { across, along, across_size, along_size };
}

Rect TTrackBar::TickBand(TickSide side) const
{
    // The band sits 2 pixels past the thumb on the bottom or right side, and 2 pixels before the
    // margin on the top or left side.
    int across = side == TickSide::BottomRight ? ChannelMargin + m_thumb_length + 2
                                               : ChannelMargin - 2 - k_tick_length;
    return AlongAcross(0, across, Length(), k_tick_length);
}

void TTrackBar::PaintTicks(TCanvas& canvas, TickSide side) const
{
    // One for every Frequency positions; positions closer than a pixel share one.
    int last = -1;
    auto tick_at = [&](int position) {
        int along = ThumbOffsetAt(position) + ThumbWidth / 2;
        // A position landing on the same pixel as the previous tick draws nothing.
        if (along == last)
            return;
        last = along;
        bool end = position == Min() || position == Max();
        int length = end ? k_tick_length : k_tick_length - 1;
        if (side == TickSide::BottomRight)
            canvas.FillRect(AlongAcross(along, ChannelMargin + m_thumb_length + 2, 1, length), clBlack);
        else
            canvas.FillRect(AlongAcross(along, ChannelMargin - 2 - length, 1, length), clBlack);
    };
    // Step by as many positions as share a pixel, so the loop draws about one tick a
    // pixel whatever the range, and still leaves no pixel out.
    int64_t span = int64_t(Max()) - Min();
    // Computed in 64 bits, since Max - Min can overflow int. Example: span 10000 over travel 100
    // gives 100 per pixel, and frequency 3 makes the step 3 * 33 = 99. A frequency of 500 is
    // larger than that, so the step is 500. With no travel, the step spans the range, and only the
    // two ends draw.
    int64_t per_pixel = Travel() > 0 ? span / Travel() : span;
    int64_t step = m_frequency * std::max<int64_t>(1, per_pixel / m_frequency);
    for (int64_t position = Min(); position < Max(); position += step)
        tick_at(int(position));
    // Max is left out of the loop and drawn here, so the far end always gets its full-length tick.
    tick_at(Max());
}

void TTrackBar::Paint(TCanvas& canvas)
{
    PaintChannel(canvas);
    for (TickSide side : { TickSide::TopLeft, TickSide::BottomRight }) {
        // Ticks draw only with tsAuto: tmBottomRight skips the top-left side, tmTopLeft skips the
        // bottom-right side, and tmBoth draws both.
        if (m_tick_style != tsAuto || m_tick_marks == (side == TickSide::TopLeft ? tmBottomRight : tmTopLeft))
            continue;
        if (!platform::k_fast_paths) {
            PaintTicks(canvas, side);
            continue;
        }
        // Up to one tick a pixel along the whole slider: each side's band of them is drawn
        // once, on the background, and copied on; only the thumb is drawn on every move.
        Rect band = TickBand(side);
        // The key lists what the band's pixels depend on, so a change to any of these redraws the
        // band.
        std::vector<int64_t> key { toolkit::SystemPaletteVersion(), int64_t(toolkit::ColorToRGB(Color())),
            Min(), Max(), m_frequency, m_orientation, Width(), Height() };
        toolkit::CachedPixels& ticks = m_ticks[side == TickSide::TopLeft ? 0 : 1];
        platform::Size size { band.width, band.height };
        if (!ticks.Holds(size, key)) {
            ticks.Reset(size, std::move(key));
            TCanvas pixels(ticks.Pixels());
            pixels.ClipTo({ 0, 0, size.width, size.height });
            // Shifting by the band's corner lets PaintTicks draw in control coordinates into the
            // band's pixels.
            TCanvas in_control(pixels, { -band.x, -band.y, Width(), Height() });
            // The background goes into the cached band, so the copy is complete on its own.
            in_control.FillRect(band, Color());
            PaintTicks(in_control, side);
        }
        canvas.CopyPixels({ band.x, band.y }, ticks.Pixels());
    }
    if (m_slider_visible) {
        Rect thumb = ThumbRect();
        // A thumb pointing at the ticks.
        double x = thumb.x, y = thumb.y, w = thumb.width, h = thumb.height;
        TColor face = ThumbHeld() ? toolkit::k_held_colour : toolkit::k_thumb_colour;
        TColor outline = toolkit::k_thumb_outline_colour;
        // With horizontal ticks below, the thumb is a pentagon pointing down. Example: w 11, h 20
        // puts the sides' lower ends at y + 14.5 and the tip at (x + 5.5, y + 20). Every other
        // case draws a rectangle.
        if (Horizontal() && m_tick_marks == tmBottomRight) {
            TCanvas::Vertex points[] = { { x, y }, { x + w, y }, { x + w, y + h - w / 2 },
                { x + w / 2, y + h }, { x, y + h - w / 2 } };
            canvas.Polygon(points, face, outline);
        } else {
            TCanvas::Vertex points[] = { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } };
            canvas.Polygon(points, face, outline);
        }
    }

    // Drawn last, over the thumb and the ticks.
    if (Focused())
        canvas.DrawFocusRect({ 0, 0, Width(), Height() });
}

bool TTrackBar::DescribeAccessible(platform::AccessibleNode& node) const
{
    using namespace platform::AccessibleState;
    node.role = platform::AccessibleRole::Slider;
    node.range = platform::AccessibleRange { Position(), Min(), Max(), LineSize(), PageSize() };
    node.states |= Focusable | Settable | (Horizontal() ? platform::AccessibleState::Horizontal : Vertical)
        | (Focused() ? platform::AccessibleState::Focused : 0);
    return true;
}

namespace {

// The stored enum names each property reads and writes.
constexpr toolkit::NamedValue k_orientations[]
    = { { "trHorizontal", trHorizontal }, { "trVertical", trVertical } };
constexpr toolkit::NamedValue k_tick_marks[]
    = { { "tmBottomRight", tmBottomRight }, { "tmTopLeft", tmTopLeft }, { "tmBoth", tmBoth } };
constexpr toolkit::NamedValue k_tick_styles[]
    = { { "tsNone", tsNone }, { "tsAuto", tsAuto }, { "tsManual", tsManual } };

constexpr toolkit::Property k_trackbar_properties[] = {
    { "Max", toolkit::Int<&TTrackBar::SetMax, &TTrackBar::Max>() },
    { "Min", toolkit::Int<&TTrackBar::SetMin, &TTrackBar::Min>() },
    { "Position", toolkit::Int<&TTrackBar::SetPosition, &TTrackBar::Position>() },
    { "LineSize", toolkit::Int<&TTrackBar::SetLineSize, &TTrackBar::LineSize>() },
    { "PageSize", toolkit::Int<&TTrackBar::SetPageSize, &TTrackBar::PageSize>() },
    { "Frequency", toolkit::Int<&TTrackBar::SetFrequency, &TTrackBar::Frequency>() },
    { "SelStart", toolkit::Int<&TTrackBar::SetSelStart, &TTrackBar::SelStart>() },
    { "SelEnd", toolkit::Int<&TTrackBar::SetSelEnd, &TTrackBar::SelEnd>() },
    { "ThumbLength", toolkit::Int<&TTrackBar::SetThumbLength, &TTrackBar::ThumbLength>() },
    { "SliderVisible", toolkit::Bool<&TTrackBar::SetSliderVisible, &TTrackBar::SliderVisible>() },
    { "Orientation", toolkit::Enum<&TTrackBar::SetOrientation, &TTrackBar::Orientation>(k_orientations) },
    { "TickMarks", toolkit::Enum<&TTrackBar::SetTickMarks, &TTrackBar::TickMarks>(k_tick_marks) },
    { "TickStyle", toolkit::Enum<&TTrackBar::SetTickStyle, &TTrackBar::TickStyle>(k_tick_styles) },
    { "OnChange", toolkit::Event<&TTrackBar::OnChange>() },
};

}

// Chained to the base slider's table, which it gets as its parent.
constinit const toolkit::PropertyTable TTrackBar::k_properties { &TAbstractSlider::k_properties,
    k_trackbar_properties };
