// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/scroll_bar.h"
#include "toolkit/scroll_layout.h"
#include "toolkit/win_control.h"

/// A container whose client children are content that scrolls: the content
/// reaches to the children's far edges, and with AutoScroll on two bars, frame
/// parts along the bottom and the right edge, show while it reaches past the
/// client area, with a corner between them when both do. The bars are laid out
/// again whenever a child's bounds move a far edge or the client size changes.
class TScrolledArea : public TWinControl {
public:
    explicit TScrolledArea(TComponent* owner);

    bool AutoScroll() const { return m_auto_scroll; }
    void SetAutoScroll(bool on);
    TScrollBar& HorzScrollBar() { return *m_horz_scroll_bar; }
    TScrollBar& VertScrollBar() { return *m_vert_scroll_bar; }

    /// The client area less the bars shown.
    Rect ChildArea() const override;
    /// The content moved by the bars' positions.
    Point ChildOrigin() const override;
    /// Scrolls by three lines a notch, sideways for a sideways wheel or with Shift,
    /// while the bar that direction has shows.
    bool MouseWheel(WheelTurn turn, uint32_t modifiers) override;

protected:
    /// Lays the bars out for the current content and client size, unless neither changed since last time.
    void UpdateScrollBars();
    /// The bars take the sizes of the display's resolution now, and are laid out again.
    void ScrollBarsFollowResolution();
    void InsertControl(TControl& control) override;
    void RemoveControl(TControl& control) override;
    void ControlBoundsChanged(TControl& control) override;
    void BoundsChanged() override;

private:
    class Corner;
    /// What the last layout was made for.
    struct LaidOutFor {
        platform::Size extent;
        platform::Size client;
        bool auto_scroll { false };
        bool operator==(const LaidOutFor&) const = default;
    };

    platform::Size ContentExtent() const;

    TScrollBar* m_horz_scroll_bar;
    TScrollBar* m_vert_scroll_bar;
    TControl* m_corner;
    bool m_auto_scroll { true };
    LaidOutFor m_laid_out_for;
    /// The parts of a pixel the wheel turned that no scroll has taken yet, in each direction.
    double m_wheel_rest_right { 0 };
    double m_wheel_rest_down { 0 };
};
