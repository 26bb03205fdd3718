// SPDX-License-Identifier: MIT
#include "toolkit/label.h"

#include "platform/fast_paths.h"
#include "toolkit/accessible_text_style.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/property_table.h"

TLabel::TLabel(TComponent* owner)
    : TGraphicControl(owner)
{
}

void TLabel::SetCaption(std::string caption)
{
    m_caption = std::move(caption);
    TextChanged();
}

void TLabel::SetAutoSize(bool on)
{
    m_auto_size = on;
    AdjustSize();
}

// The cached line is set from the caption and font, so it is dropped here before the repaint and
// the resize.
void TLabel::TextChanged()
{
    m_line.reset();
    Invalidate();
    AdjustSize();
}

const toolkit::TextLine& TLabel::Line() const
{
    // With fast paths off, the line is rebuilt on every call instead of being cached.
    if (!m_line || !platform::k_fast_paths)
        m_line = toolkit::TextLine(Font(), m_caption);
    return *m_line;
}

void TLabel::AdjustSize()
{
    // Without a parent nothing is measured; Loaded calls this again.
    if (!m_auto_size || !Parent())
        return;
    platform::Size extent = Line().Extent();
    SetBounds(Left(), Top(), extent.width, extent.height);
}

void TLabel::Paint(TCanvas& canvas)
{
    canvas.TextOut({ 0, 0 }, Line());
}

bool TLabel::DescribeAccessible(platform::AccessibleNode& node) const
{
    node.role = platform::AccessibleRole::Label;
    node.name = m_caption;
    node.text = m_caption;
    // Drawn at the label's top-left corner.
    node.character_boxes = toolkit::AccessibleCharacterBoxes(Line());
    node.text_style = toolkit::AccessibleTextStyleOf(Font(), Line(), Color());
    return true;
}

namespace {

constexpr toolkit::Property k_label_properties[] = {
    { "Caption", toolkit::Text<&TLabel::SetCaption, &TLabel::Caption>() },
    { "AutoSize", toolkit::Bool<&TLabel::SetAutoSize, &TLabel::AutoSize>() },
};

}

// The label's table links to TGraphicControl's, so a label has the base control's properties as
// well as its own two.
constinit const toolkit::PropertyTable TLabel::k_properties { &TGraphicControl::k_properties,
    k_label_properties };
