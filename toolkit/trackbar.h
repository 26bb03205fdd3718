#pragma once

#include "toolkit/timer.h"
#include "toolkit/trackbar_range.h"
#include "toolkit/win_control.h"

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

/// The slider. Setting Position from code clamps and fires OnChange only when
/// the value changes; every move by the user fires it, changed or not, and the
/// end of a move (key or button released) fires it once more.
class TTrackBar : public TWinControl {
public:
    static constexpr int ThumbWidth = 11;
    static constexpr int ChannelMargin = 8;

    explicit TTrackBar(TComponent* owner);

    int Min() const { return m_range.Min(); }
    int Max() const { return m_range.Max(); }
    int Position() const { return m_range.Position(); }
    int LineSize() const { return m_range.LineSize(); }
    int PageSize() const { return m_range.PageSize(); }
    /// Clamps; when the value changes, moves the thumb and fires OnChange inside the setter.
    void SetPosition(int position);
    void SetMin(int min);
    void SetMax(int max);
    void SetLineSize(int size) { m_range.SetLineSize(size); }
    void SetPageSize(int size) { m_range.SetPageSize(size); }

    int Frequency() const { return m_frequency; }
    void SetFrequency(int frequency);
    int SelStart() const { return m_sel_start; }
    int SelEnd() const { return m_sel_end; }
    void SetSelStart(int position) { Set(m_sel_start, position); }
    void SetSelEnd(int position) { Set(m_sel_end, position); }
    int ThumbLength() const { return m_thumb_length; }
    void SetThumbLength(int length);
    bool SliderVisible() const { return m_slider_visible; }
    void SetSliderVisible(bool visible) { Set(m_slider_visible, visible); }
    TTrackBarOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TTrackBarOrientation orientation) { Set(m_orientation, orientation); }
    TTickMark TickMarks() const { return m_tick_marks; }
    void SetTickMarks(TTickMark marks) { Set(m_tick_marks, marks); }
    TTickStyle TickStyle() const { return m_tick_style; }
    void SetTickStyle(TTickStyle style) { Set(m_tick_style, style); }

    /// The thumb, in the control's coordinates.
    Rect ThumbRect() const;

    TNotifyEvent OnChange;

    void KeyDown(uint32_t key, uint32_t modifiers) override;
    void KeyUp(uint32_t key, uint32_t modifiers) override;
    void MouseDown(int button, uint32_t modifiers, Point at) override;
    void MouseMove(uint32_t modifiers, Point at) override;
    void MouseUp(int button, uint32_t modifiers, Point at) override;
    void CancelMode() override;
    void Paint(TCanvas& canvas) override;
    void SetProperty(std::string_view name, const PropertyValue& value) override;

private:
    enum class Mode { Idle, Dragging, Paging };

    /// Stores a setting that changes only the drawing.
    template<class T> void Set(T& field, T value)
    {
        field = value;
        Invalidate();
    }

    /// A step the user made: the change event fires whether or not the value changed.
    void UserMove(int position);
    void Changed();
    bool Horizontal() const { return m_orientation == trHorizontal; }
    int Along(Point p) const { return Horizontal() ? p.x : p.y; }
    int Length() const { return Horizontal() ? Width() : Height(); }
    /// How far the thumb can travel along the channel.
    int Travel() const;
    /// Where the thumb starts along the control for a position.
    int ThumbOffset(int position) const;
    int PositionAt(int thumb_offset) const;
    void PageTowardsPointer();

    TrackBarRange m_range;
    int m_frequency { 1 };
    int m_sel_start { 0 };
    int m_sel_end { 0 };
    int m_thumb_length { 20 };
    bool m_slider_visible { true };
    TTrackBarOrientation m_orientation { trHorizontal };
    TTickMark m_tick_marks { tmBottomRight };
    TTickStyle m_tick_style { tsAuto };

    Mode m_mode { Mode::Idle };
    int m_grab_offset { 0 };
    Point m_pointer;
    int m_page_direction { 0 };
    TRepeatTimer m_page_timer;
};
