// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"

#include <algorithm>

namespace platform {

enum class ToplevelState { Normal, Maximized, Fullscreen };
/// Whether a configure says the window has the compositor's focus.
enum class Activation { Inactive, Active };

// The size rules of an xdg_toplevel's configure, in logical pixels. A proposal
// of 0 leaves the size to the client; some compositors send that when a window is
// unmaximised, and the window then goes back to the size it had before.
// No side is taken larger than the screen the outputs make (as an X window's buffer
// is the screen's at most): a compositor may propose any size, and the window's
// buffer grows with it.
class ToplevelSizing {
public:
    enum class Resizing { Free, Fixed };

    ToplevelSizing(Size normal, Resizing resizing, Size screen)
        : m_normal(WithinScreen(normal, screen))
        , m_current(m_normal)
        , m_resizing(resizing)
    {
    }

    /// The size the window takes for a configure, on a screen of the given (logical) size.
    Size Configure(Size proposed, ToplevelState state, Size screen)
    {
        if (m_resizing == Resizing::Fixed)
            return m_current = m_normal;
        Size size = WithinScreen({ proposed.width > 0 ? proposed.width : m_normal.width,
                                     proposed.height > 0 ? proposed.height : m_normal.height },
            screen);
        if (state == ToplevelState::Normal)
            m_normal = size;
        return m_current = size;
    }
    /// The program asked for a size of its own.
    void Request(Size size, Size screen)
    {
        m_normal = WithinScreen(size, screen);
        m_current = m_normal;
    }

    Size Current() const { return m_current; }
    Size Normal() const { return m_normal; }

private:
    static Size WithinScreen(Size size, Size screen)
    {
        return { std::clamp(size.width, 1, std::max(1, screen.width)),
            std::clamp(size.height, 1, std::max(1, screen.height)) };
    }

    Size m_normal;
    Size m_current;
    Resizing m_resizing;
};

}
