// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/form.h"
#include "toolkit/graphics/text.h"
#include "toolkit/system_metrics.h"

#include <vector>

class TMessageButton;

/// The modal error box: a stop sign, the message and an OK button that Enter,
/// Space and Escape press too.
class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* owner);

    const std::string& Text() const { return m_text; }
    /// Sets the caption and the text, sizes the box to them and places it over
    /// the active window; a text too wide for the monitor is wrapped, one too long cut short.
    void Layout(const std::string& caption, const std::string& text);

    platform::AccessibleRole AccessibleRole() const override { return platform::AccessibleRole::Alert; }
    /// The stop sign, an image named for what it means, and the message, a text.
    void DescribeAccessibleParts(platform::AccessibleNode& node) const override;

protected:
    void Paint(TCanvas& canvas) override;

private:
    std::string m_text;
    std::vector<toolkit::TextLine> m_lines;
    // Where the lines are drawn, the first at its top-left corner.
    Rect m_text_area;
    // Whether the one line drawn is the whole text, so that its glyphs are the text's characters.
    bool m_text_whole { false };
    uint64_t m_icon_id { NewAccessibleId() };
    uint64_t m_text_id { NewAccessibleId() };
    TMessageButton* m_button { nullptr };
    toolkit::SystemMetrics m_metrics { toolkit::SystemMetrics::Current() };
};

/// Shows a modal error box over the active window and returns when it is closed.
void ShowMessageBox(const std::string& caption, const std::string& text);
