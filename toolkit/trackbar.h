// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/abstract_slider.h"
#include "toolkit/graphics/cached_pixels.h"

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

/// The slider. Setting Position from code clamps and fires OnChange only when
/// the value changes; every move by the user fires it, changed or not, and the
/// end of a move (key or button released) fires it once more.
class TTrackBar : public TAbstractSlider {
public:
    static constexpr int ThumbWidth = 11;
    static constexpr int ChannelMargin = 8;

    explicit TTrackBar(TComponent* owner);

    /// Clamps; when the value changes, moves the thumb and fires OnChange inside the setter.
    void SetPosition(int position);
    /// Moves a bound; the other follows when they would cross, and a position
    /// that must move goes through the position rule.
    void SetMin(int min);
    void SetMax(int max);
    /// The steps show in nothing painted, only in what assistive technology is told.
    void SetLineSize(int size)
    {
        Values().SetLineSize(size);
        DescriptionChanged();
    }
    void SetPageSize(int size)
    {
        Values().SetPageSize(size);
        DescriptionChanged();
    }

    int Frequency() const { return m_frequency; }
    void SetFrequency(int frequency);
    int SelStart() const { return m_sel_start; }
    int SelEnd() const { return m_sel_end; }
    void SetSelStart(int position) { SetAndInvalidate(m_sel_start, position); }
    void SetSelEnd(int position) { SetAndInvalidate(m_sel_end, position); }
    int ThumbLength() const { return m_thumb_length; }
    void SetThumbLength(int length);
    bool SliderVisible() const { return m_slider_visible; }
    void SetSliderVisible(bool visible) { SetAndInvalidate(m_slider_visible, visible); }
    TTrackBarOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TTrackBarOrientation orientation) { SetAndInvalidate(m_orientation, orientation); }
    TTickMark TickMarks() const { return m_tick_marks; }
    void SetTickMarks(TTickMark marks) { SetAndInvalidate(m_tick_marks, marks); }
    TTickStyle TickStyle() const { return m_tick_style; }
    void SetTickStyle(TTickStyle style) { SetAndInvalidate(m_tick_style, style); }

    /// The thumb, in the control's coordinates.
    Rect ThumbRect() const;

    TNotifyEvent OnChange;

    void KeyDown(uint32_t key, uint32_t modifiers) override;
    void KeyUp(uint32_t key, uint32_t modifiers) override;
    /// A notch up or right raises the position by a page, down or left lowers it, as
    /// the user's move; parts of a notch gather until a whole one has turned.
    bool MouseWheel(WheelTurn turn, uint32_t modifiers) override;
    void Paint(TCanvas& canvas) override;
    bool IsOpaque() const override { return true; }

    static constexpr std::string_view k_class_name = "TTrackBar";
    static const toolkit::PropertyTable k_properties;
    const toolkit::PropertyTable& Properties() const override { return k_properties; }
    bool DescribeAccessible(platform::AccessibleNode& node) const override;
    /// Clamped, and a move the user made: OnChange runs whether or not the value changed.
    void AccessibleSetValue(int value) override { UserMove(value); }

protected:
    bool Horizontal() const override { return m_orientation == trHorizontal; }
    int TravelStart() const override { return ChannelMargin; }
    int Travel() const override;
    int ThumbLengthAlong() const override { return ThumbWidth; }
    bool TakesMouse() const override { return m_slider_visible; }
    /// A step the user made: the change event fires whether or not the value changed.
    void UserMove(int position) override;
    void MoveEnded(bool) override { Changed(); }

private:
    void Changed();
    enum class TickSide { TopLeft, BottomRight };
    static constexpr int k_tick_length = 4; // at the ends; the others a pixel shorter

    /// The background and the channel with the selection.
    void PaintChannel(TCanvas& canvas) const;
    /// A rectangle in the control's coordinates, given along and across the slider.
    Rect AlongAcross(int along, int across, int along_size, int across_size) const;
    /// Where the ticks on that side go: all the slider's length, a tick's length across.
    Rect TickBand(TickSide side) const;
    void PaintTicks(TCanvas& canvas, TickSide side) const;
    /// Where the thumb starts along the control for a position.
    int ThumbOffsetAt(int position) const;

    int m_frequency { 1 };
    int m_sel_start { 0 };
    int m_sel_end { 0 };
    int m_thumb_length { 20 };
    bool m_slider_visible { true };
    TTrackBarOrientation m_orientation { trHorizontal };
    TTickMark m_tick_marks { tmBottomRight };
    TTickStyle m_tick_style { tsAuto };
    int m_change_depth { 0 };
    /// Notches turned towards a higher position and not yet used.
    double m_wheel_gathered { 0 };
    /// Each side's band of ticks on the background, drawn once for each size and look.
    toolkit::CachedPixels m_ticks[2];
};
