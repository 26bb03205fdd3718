// SPDX-License-Identifier: MIT
#include "toolkit/image.h"

#include "toolkit/graphics/canvas.h"
#include "toolkit/property_table.h"

TImage::TImage(TComponent* owner)
    : TGraphicControl(owner)
{
    // A new box is 105 by 105 until a size is set.
    SetBounds(0, 0, 105, 105);
    // Every change to the picture refits the box when AutoSize is on and repaints it.
    m_picture.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool on)
{
    m_auto_size = on;
    // Switching AutoSize on fits the box to the current picture at once.
    PictureChanged();
}

void TImage::PictureChanged()
{
    // An empty picture leaves the box's size as it is.
    if (m_auto_size && m_picture.Width() > 0 && m_picture.Height() > 0)
        SetBounds(Left(), Top(), m_picture.Width(), m_picture.Height());
    Invalidate();
}

Rect TImage::DestRect() const
{
    int w = m_picture.Width(), h = m_picture.Height();
    int cw = Width(), ch = Height();
    // Scales when Stretch is on, or when only Proportional is on and the picture is larger than
    // the box; a smaller picture then keeps its own size.
    if (m_stretch || (m_proportional && (w > cw || h > ch))) {
        if (m_proportional && w > 0 && h > 0) {
            double aspect = double(w) / h;
            // A 200 by 100 picture in a 100 by 100 box: aspect 2, width 100, height 50, which
            // fits. A 100 by 200 one in a 150 by 80 box: height 80, width 40.
            if (w > h) {
                w = cw;
                h = int(cw / aspect);
                if (h > ch) {
                    h = ch;
                    w = int(ch * aspect);
                }
            } else {
                h = ch;
                w = int(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = int(cw / aspect);
                }
            }
        } else {
            // Stretch without Proportional, or a picture with no size, fills the whole box.
            w = cw;
            h = ch;
        }
    }
    Rect dest { 0, 0, w, h };
    // Integer halves; a picture larger than the box gets negative offsets and is cut on both
    // sides.
    if (m_center)
        dest = dest.Translated((cw - w) / 2, (ch - h) / 2);
    return dest;
}

bool TImage::IsOpaque() const
{
    if (!m_picture.Graphic() || m_picture.Graphic()->Transparent() || m_transparent)
        return false;
    Rect dest = DestRect();
    // Opaque only when the picture covers every pixel of the box, so nothing below needs painting.
    return dest.x <= 0 && dest.y <= 0 && dest.Right() >= Width() && dest.Bottom() >= Height();
}

void TImage::Paint(TCanvas& canvas)
{
    TGraphic* graphic = m_picture.Graphic();
    if (!graphic)
        return;
    try {
        graphic->Draw(canvas, DestRect());
    } catch (...) {
        // A picture that failed draws nothing from now on, so what lies below must show.
        Invalidate();
        // Rethrown so the caller still learns that painting failed.
        throw;
    }
}

namespace {

void LoadPictureData(TImage& image, std::span<const uint8_t> data)
{
    image.Picture().LoadFromData(data);
}

constexpr toolkit::Property k_image_properties[] = {
    { "Picture.Data", toolkit::Bytes<&LoadPictureData>() },
    { "Stretch", toolkit::Bool<&TImage::SetStretch, &TImage::Stretch>() },
    { "Center", toolkit::Bool<&TImage::SetCenter, &TImage::Center>() },
    { "Proportional", toolkit::Bool<&TImage::SetProportional, &TImage::Proportional>() },
    { "Transparent", toolkit::Bool<&TImage::SetTransparent, &TImage::Transparent>() },
    { "AutoSize", toolkit::Bool<&TImage::SetAutoSize, &TImage::AutoSize>() },
};

}

// Lookups fall back to TGraphicControl's table for the names not listed here.
constinit const toolkit::PropertyTable TImage::k_properties { &TGraphicControl::k_properties,
    k_image_properties };

bool TImage::DescribeAccessible(platform::AccessibleNode& node) const
{
    node.role = platform::AccessibleRole::Image;
    return true;
}
