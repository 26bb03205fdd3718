// SPDX-License-Identifier: MIT
// What a form's window shows: the damage gathered since the last paint, the paint of it into
// the back buffer and its presentation, and the accessible tree handed to the window after it.
#include "toolkit/form.h"

#include "platform/fast_paths.h"
#include "toolkit/accessible_tree.h"
#include "toolkit/event_loop.h"
#include "toolkit/graphics/canvas.h"

#include <exception>
#include <new>

void TForm::InvalidateRect(const Rect& area)
{
    Rect client { 0, 0, ClientWidth(), ClientHeight() };
    m_damage.Add(platform::k_fast_paths ? area.Intersected(client) : client);
    m_accessible_tree_stale = true;
}

void TForm::Invalidate()
{
    InvalidateRect({ 0, 0, ClientWidth(), ClientHeight() });
}

void TForm::PaintInvalidated()
{
    try {
        PaintDamage();
    } catch (const std::bad_alloc&) {
        m_paint_starved = true;
        if (m_shortage_reported) {
            // Told once: what memory does not allow stays in the colour behind it, and is not
            // tried again (and failed again at once, on every turn) before the window changes.
            m_damage = toolkit::Region();
            return;
        }
        m_shortage_reported = true;
        // Painted whole once the box is answered, as far as memory then allows.
        Invalidate();
        throw;
    }
    m_paint_starved = false;
}

void TForm::PaintDamage()
{
    if (!m_window || !m_shown || m_damage.IsEmpty())
        return;
    // The damage is taken before painting: a control that fails while painting is reported
    // once, not painted and reported again on every turn of the loop.
    toolkit::Region damage = std::move(m_damage);
    m_damage = toolkit::Region();
    std::vector<Rect> rects = damage.Rects();
    // A failure is reported after the whole frame is out: a window some systems
    // do not ask to repaint would otherwise stay unpainted behind the error box.
    std::exception_ptr failure;
    {
        TCanvas canvas(m_window->BackBuffer());
        for (const Rect& rect : rects) {
            canvas.ClipTo(rect);
            try {
                PaintTree(canvas);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    m_window->Present(rects);
    if (failure)
        std::rethrow_exception(failure);
}

void TForm::PublishAccessibility()
{
    if (!m_window || !m_shown || !toolkit::EventLoop::Current()->Display().AccessibilityActive()) {
        // A client that comes later gets the whole tree anew.
        m_published.reset();
        m_accessible_tree_stale = true;
        return;
    }
    if (platform::k_fast_paths && !m_accessible_tree_stale)
        return;
    m_accessible_tree_stale = false;
    platform::AccessibleNode tree = toolkit::AccessibleTree(*this);
    if (m_published && *m_published == tree)
        return;
    m_window->SetAccessibleTree(tree);
    m_published = std::move(tree);
}

void TForm::HandleAccessibleRequest(const platform::Event& event)
{
    if (!m_enabled)
        return;
    if (event.node == AccessibleId()) {
        if (event.kind == platform::EventKind::AccessibleFocus)
            m_window->Activate();
        return;
    }
    TControl* control = toolkit::FindAccessibleControl(*this, event.node);
    if (!control)
        return;
    if (event.kind == platform::EventKind::AccessibleSetValue) {
        control->AccessibleSetValue(event.value);
        return;
    }
    if (event.kind == platform::EventKind::AccessiblePress) {
        control->AccessiblePress();
        return;
    }
    // As a click would: only a control that takes the focus from the keyboard takes it.
    auto* focusable = dynamic_cast<TWinControl*>(control);
    if (!focusable || !focusable->TabStop() || !focusable->CanFocus())
        return;
    focusable->SetFocus();
    if (!m_active)
        m_window->Activate();
}

void TForm::Paint(TCanvas& canvas)
{
    for (const Rect& r : UncoveredArea(canvas.ClipRect()).Rects())
        canvas.FillRect(r, m_color);
}
