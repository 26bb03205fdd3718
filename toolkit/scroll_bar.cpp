// SPDX-License-Identifier: MIT
#include "toolkit/scroll_bar.h"

#include "toolkit/graphics/canvas.h"

#include <algorithm>

// Keeps its range in the slider's value store, with the minimum fixed at 0 and the maximum set to
// the extent less the page, so the thumb's far end reaches the end of the content. The bar starts
// hidden with an empty range, and the scrolled area calls Layout to set the extent, page and
// visibility together. Every position change, whether a Layout clamp, SetPosition or a user move,
// repaints the bar and runs OnScroll. Paint and PressAt both use ArrowLength, and the thumb runs
// in the track between the two arrows.
TScrollBar::TScrollBar(TComponent* owner, TScrollBarKind kind)
    : TAbstractSlider(owner, { std::chrono::milliseconds(400), std::chrono::milliseconds(50) })
    , m_kind(kind)
{
    Values().SetMin(0);
    Values().SetMax(0);
    Values().SetLineSize(Increment);
    SetVisible(false);
}

void TScrollBar::Layout(const Rect& bounds, int extent, int page, bool visible)
{
    // Laid out again on every change of the content: only a new thumb needs painting here,
    // as new bounds or visibility invalidate themselves.
    int old_max = Values().Max(), old_page = Values().PageSize();
    // Thumb length depends on the extent, so a new extent alone needs a repaint.
    bool thumb_changed = extent != m_extent;
    m_extent = extent;
    // A page of zero or less becomes 1.
    Values().SetPageSize(std::max(page, 1));
    // SetMax reports whether the position had to be clamped. Example: extent 1000 and page 300
    // give a maximum of 700, so a position of 900 moves to 700; a hidden bar gets a maximum of 0
    // and scrolls back to the start.
    bool moved = Values().SetMax(visible && extent > page ? extent - page : 0);
    // The setters can leave the values unchanged, so the check compares the old values with the
    // new ones.
    thumb_changed = thumb_changed || moved || Values().Max() != old_max || Values().PageSize() != old_page;
    SetBounds(bounds.x, bounds.y, bounds.width, bounds.height);
    SetVisible(visible);
    if (thumb_changed)
        Invalidate();
    // Runs after the bounds and visibility are set, so the handler sees the final layout.
    if (moved && OnScroll)
        OnScroll();
}

void TScrollBar::SetPosition(int position)
{
    if (!Values().SetPosition(position))
        return;
    Invalidate();
    if (OnScroll)
        OnScroll();
}

bool TScrollBar::DescribeAccessible(platform::AccessibleNode& node) const
{
    using namespace platform::AccessibleState;
    node.role = platform::AccessibleRole::ScrollBar;
    node.range = platform::AccessibleRange { Position(), Min(), Max(), LineSize(), PageSize() };
    node.states |= Settable | (Horizontal() ? platform::AccessibleState::Horizontal : Vertical);
    return true;
}

int TScrollBar::ThumbLengthAlong() const
{
    // The track is what the two arrows leave; ArrowLength is at most half the length, so the
    // arrows never overlap.
    int track = Length() - 2 * ArrowLength();
    if (m_extent <= 0 || track <= 0)
        return 0;
    // The thumb is as long as the page is of the extent. Example: track 166, page 300, extent 1000
    // gives 166 * 300 / 1000 = 49 after truncation. The product is taken in 64 bits so it cannot
    // overflow. The lower bound is capped at the track so it never passes the upper bound, and a
    // page longer than the extent gives the whole track.
    return std::clamp(
        int(int64_t(track) * PageSize() / m_extent), std::min(track, m_metrics.least_thumb_length), track);
}

TAbstractSlider::Press TScrollBar::PressAt(Point at) const
{
    int along = Along(at);
    // A point off either end of the bar hits nothing.
    if (along < 0 || along >= Length())
        return Press::None;
    if (along < ArrowLength())
        return Press::LineBack;
    if (along >= Length() - ArrowLength())
        return Press::LineForward;
    // Everything between the arrows counts as a page press here.
    return Press::Page;
}

void TScrollBar::Paint(TCanvas& canvas)
{
    bool horizontal = Horizontal();
    int arrow = ArrowLength();
    auto along_rect = [&](int start, int length) {
        return horizontal ? Rect { start, 0, length, Height() } : Rect { 0, start, Width(), length };
    };
    // The whole bar is filled first, which keeps the bar opaque as IsOpaque reports.
    canvas.FillRect({ 0, 0, Width(), Height() }, clScrollBar);

    enum class Points { Back, Forward };
    auto draw_arrow = [&](Rect box, Points points) {
        canvas.FillRect(box, clBtnFace);
        canvas.FrameRect(box, clBtnShadow);
        // A small solid triangle, pointing away from the track.
        int cx = box.x + box.width / 2, cy = box.y + box.height / 2;
        for (int i = 0; i < 4; ++i) {
            int offset = points == Points::Back ? i - 2 : 1 - i;
            Rect line = horizontal ? Rect { cx + offset, cy - i, 1, 2 * i + 1 }
                                   : Rect { cx - i, cy + offset, 2 * i + 1, 1 };
            canvas.FillRect(line, clBtnText);
        }
    };
    draw_arrow(along_rect(0, arrow), Points::Back);
    draw_arrow(along_rect(Length() - arrow, arrow), Points::Forward);

    // A zero-length thumb means there is no extent or no track, so no thumb is drawn.
    if (int thumb_length = ThumbLengthAlong(); thumb_length > 0) {
        Rect thumb = along_rect(ThumbStart(), thumb_length);
        canvas.FillRect(thumb, ThumbHeld() ? clBtnShadow : toolkit::k_scroll_thumb_colour);
        canvas.FrameRect(thumb, clBtnShadow);
    }
}
