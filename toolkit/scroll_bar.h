// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/abstract_slider.h"
#include "toolkit/system_metrics.h"

#include <functional>

enum class TScrollBarKind { Horizontal, Vertical };

/// One of a scrolled area's two bars, a frame part the area lays out along its edge:
/// arrows at both ends that step by Increment, a thumb as long as the visible
/// part is of the whole, and paging by the visible extent beside it.
class TScrollBar : public TAbstractSlider {
public:
    static constexpr int Increment = 8;

    TScrollBar(TComponent* owner, TScrollBarKind kind);

    TScrollBarKind Kind() const { return m_kind; }
    /// Across the bar, for the display's resolution when the bar was made or last followed it.
    int Thickness() const { return m_metrics.scroll_bar_thickness; }
    /// Takes the thickness, arrows and least thumb of the display's resolution now.
    void FollowResolution()
    {
        m_metrics = toolkit::SystemMetrics::Current();
        Invalidate();
    }
    /// The extent of what the bar scrolls over.
    int Range() const { return m_extent; }
    int MaxPosition() const { return Max(); }

    /// Places the bar and sets what it scrolls over and how much of it shows;
    /// the position is clamped, and a hidden bar scrolls back to the start.
    void Layout(const Rect& bounds, int extent, int page, bool visible);
    /// Clamps; runs OnScroll when the position changed.
    void SetPosition(int position);
    void ScrollBy(int delta) { SetPosition(int(std::clamp<int64_t>(int64_t(Position()) + delta, 0, Max()))); }

    void Paint(TCanvas& canvas) override;
    bool IsOpaque() const override { return true; }
    bool DescribeAccessible(platform::AccessibleNode& node) const override;
    void AccessibleSetValue(int value) override { SetPosition(value); }

    std::function<void()> OnScroll;

protected:
    bool Horizontal() const override { return m_kind == TScrollBarKind::Horizontal; }
    int TravelStart() const override { return ArrowLength(); }
    int Travel() const override { return std::max(0, Length() - 2 * ArrowLength() - ThumbLengthAlong()); }
    int ThumbLengthAlong() const override;
    Press PressAt(Point at) const override;
    void UserMove(int position) override { SetPosition(position); }
    void MoveEnded(bool) override { }

private:
    int ArrowLength() const { return std::min(Thickness(), Length() / 2); }

    TScrollBarKind m_kind;
    int m_extent { 0 };
    toolkit::SystemMetrics m_metrics { toolkit::SystemMetrics::Current() };
};
