// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/graphics/text.h"
#include "toolkit/win_control.h"

#include <optional>

/// The error box's OK button: it answers through OnClick, which its box sets. Enter and
/// Escape answer at once; Space, like the mouse, pushes it in and answers when let go.
class TMessageButton : public TWinControl {
public:
    explicit TMessageButton(TComponent* owner);

    void KeyDown(uint32_t key, uint32_t modifiers) override;
    void KeyUp(uint32_t key, uint32_t modifiers) override;
    void MouseDown(int button, uint32_t modifiers, Point at) override;
    void MouseMove(uint32_t modifiers, Point at) override;
    void MouseUp(int button, uint32_t modifiers, Point at) override;
    void CancelMode() override;
    void Paint(TCanvas& canvas) override;
    bool DescribeAccessible(platform::AccessibleNode& node) const override;
    void AccessiblePress() override { Click(); }

private:
    void SetPushed(bool pushed);

    bool m_pushed { false };
    std::optional<toolkit::TextLine> m_caption;
    bool m_mouse_held { false };
    bool m_space_held { false };
};
