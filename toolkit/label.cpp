#include "toolkit/label.h"

#include "toolkit/canvas.h"
#include "toolkit/property_value.h"
#include "toolkit/text.h"
#include "toolkit/win_control.h"

TLabel::TLabel(TComponent* owner)
    : TGraphicControl(owner)
{
}

void TLabel::SetCaption(std::string caption)
{
    m_caption = std::move(caption);
    Invalidate();
    AdjustSize();
}

void TLabel::SetAutoSize(bool on)
{
    m_auto_size = on;
    AdjustSize();
}

void TLabel::AdjustSize()
{
    if (!m_auto_size || !Parent())
        return;
    platform::Size extent = TextExtent(Font(), m_caption);
    SetBounds(Left(), Top(), extent.width, extent.height);
}

void TLabel::Paint(TCanvas& canvas)
{
    canvas.TextOut({ 0, 0 }, Font(), m_caption);
}

void TLabel::SetProperty(std::string_view name, const PropertyValue& value)
{
    if (name == "Caption")
        SetCaption(value.String());
    else if (name == "AutoSize")
        SetAutoSize(value.Boolean());
    else
        TGraphicControl::SetProperty(name, value);
}
