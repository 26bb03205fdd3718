// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/graphic_control.h"
#include "toolkit/pictures/picture.h"

/// A box that shows a picture: at its own size from the top-left corner, or
/// stretched, proportionally fitted and centred as the properties say.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);

    TPicture& Picture() { return m_picture; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool on) { SetAndInvalidate(m_stretch, on); }
    bool Center() const { return m_center; }
    void SetCenter(bool on) { SetAndInvalidate(m_center, on); }
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool on) { SetAndInvalidate(m_proportional, on); }
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on) { SetAndInvalidate(m_transparent, on); }
    bool AutoSize() const { return m_auto_size; }
    void SetAutoSize(bool on);

    /// Where the picture goes, in the box's coordinates.
    Rect DestRect() const;

    void Paint(TCanvas& canvas) override;
    bool IsOpaque() const override;

    static constexpr std::string_view k_class_name = "TImage";
    static const toolkit::PropertyTable k_properties;
    const toolkit::PropertyTable& Properties() const override { return k_properties; }
    bool DescribeAccessible(platform::AccessibleNode& node) const override;

private:
    void PictureChanged();

    TPicture m_picture;
    bool m_stretch { false };
    bool m_center { false };
    bool m_proportional { false };
    bool m_transparent { false };
    bool m_auto_size { false };
};
