#pragma once

#include "platform/geometry.h"
#include "toolkit/timer.h"

#include <functional>

class TCanvas;

enum class TScrollBarKind { Horizontal, Vertical };

struct ScrollBarsNeeded {
    bool horizontal { false };
    bool vertical { false };
    bool operator==(const ScrollBarsNeeded&) const = default;
};

/// Which bars an area needs: a bar shows while the content reaches past the
/// client extent, and a shown bar takes its thickness from the other direction.
ScrollBarsNeeded NeededScrollBars(platform::Size content, platform::Size client, int thickness);

/// One of a form's two scroll bars: its range, position and the mouse on it.
class TControlScrollBar {
public:
    static constexpr int Thickness = 17;
    static constexpr int Increment = 8;

    explicit TControlScrollBar(TScrollBarKind kind)
        : m_kind(kind)
    {
    }

    TScrollBarKind Kind() const { return m_kind; }
    bool Visible() const { return m_visible; }
    int Range() const { return m_range; }
    int Position() const { return m_position; }
    int MaxPosition() const { return m_range > m_page ? m_range - m_page : 0; }
    /// Where the bar lies in the form's client area.
    const platform::Rect& BoundsRect() const { return m_bounds; }

    /// Places the bar and sets what it scrolls over; the position is clamped.
    void Layout(const platform::Rect& bounds, int range, int page, bool visible);
    /// Clamps; runs OnScroll when the position changed.
    void SetPosition(int position);
    void ScrollBy(int delta) { SetPosition(m_position + delta); }

    void Paint(TCanvas& canvas) const;
    void MouseDown(platform::Point at);
    void MouseMove(platform::Point at);
    void MouseUp();

    std::function<void()> OnScroll;
    /// Runs when the bar looks different without having scrolled (its thumb pressed or let go).
    std::function<void()> OnRepaint;

private:
    enum class Part { None, LineBack, PageBack, Thumb, PageForward, LineForward };

    int Length() const { return m_kind == TScrollBarKind::Horizontal ? m_bounds.width : m_bounds.height; }
    int Along(platform::Point p) const { return m_kind == TScrollBarKind::Horizontal ? p.x : p.y; }
    int ArrowLength() const;
    /// The thumb's start and length along the bar.
    std::pair<int, int> ThumbSpan() const;
    Part HitTest(platform::Point at) const;
    void StepPressedPart();

    TScrollBarKind m_kind;
    platform::Rect m_bounds;
    int m_range { 0 };
    int m_page { 0 };
    int m_position { 0 };
    bool m_visible { false };
    Part m_pressed { Part::None };
    platform::Point m_pointer;
    int m_drag_offset { 0 };
    TRepeatTimer m_repeat;
};
