// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/graphic_control.h"
#include "toolkit/graphics/text.h"

#include <optional>
#include <string>

/// One line of text in the parent's font and colour; with AutoSize its box
/// follows the text's extent.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    const std::string& Caption() const { return m_caption; }
    void SetCaption(std::string caption);
    bool AutoSize() const { return m_auto_size; }
    void SetAutoSize(bool on);
    /// The control the label names, for assistive technology; null for none.
    TWinControl* FocusControl() const { return m_focus_control; }
    void SetFocusControl(TWinControl* control)
    {
        m_focus_control = control;
        DescriptionChanged();
    }

    void Paint(TCanvas& canvas) override;
    void FontChanged() override { TextChanged(); }
    bool DescribeAccessible(platform::AccessibleNode& node) const override;
    const TWinControl* NamedControl() const override { return m_focus_control; }
    void Loaded() override { AdjustSize(); }

    static constexpr std::string_view k_class_name = "TLabel";
    static const toolkit::PropertyTable k_properties;
    const toolkit::PropertyTable& Properties() const override { return k_properties; }

private:
    void TextChanged();
    void AdjustSize();
    /// The caption set in the font, kept until either changes.
    const toolkit::TextLine& Line() const;

    std::string m_caption;
    mutable std::optional<toolkit::TextLine> m_line;
    bool m_auto_size { true };
    TWinControl* m_focus_control { nullptr };
};
