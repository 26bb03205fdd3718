// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"

namespace platform {

enum class ToplevelState { Normal, Maximized, Fullscreen };
/// Whether a configure says the window has the compositor's focus.
enum class Activation { Inactive, Active };

// The size rules of an xdg_toplevel's configure, in logical pixels. A proposal
// of 0 leaves the size to the client; some compositors send that when a window is
// unmaximised, and the window then goes back to the size it had before.
class ToplevelSizing {
public:
    enum class Resizing { Free, Fixed };

    ToplevelSizing(Size normal, Resizing resizing)
        : m_normal(normal)
        , m_current(normal)
        , m_resizing(resizing)
    {
    }

    /// The size the window takes for a configure.
    Size Configure(Size proposed, ToplevelState state)
    {
        if (m_resizing == Resizing::Fixed)
            return m_current = m_normal;
        Size size { proposed.width > 0 ? proposed.width : m_normal.width,
            proposed.height > 0 ? proposed.height : m_normal.height };
        if (state == ToplevelState::Normal)
            m_normal = size;
        return m_current = size;
    }
    /// The program asked for a size of its own.
    void Request(Size size)
    {
        m_normal = size;
        m_current = size;
    }

    Size Current() const { return m_current; }
    Size Normal() const { return m_normal; }

private:
    Size m_normal;
    Size m_current;
    Resizing m_resizing;
};

}
