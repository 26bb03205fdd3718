// SPDX-License-Identifier: MIT
// What a form takes from its description: the properties the reader sets, and the rule that
// scales what was designed at one resolution to the display's.
#include "toolkit/form.h"

#include "platform/geometry.h"
#include "toolkit/core/assert.h"
#include "toolkit/description/resources.h"
#include "toolkit/event_loop.h"
#include "toolkit/form_reader.h"
#include "toolkit/graphics/text.h"
#include "toolkit/property_table.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

/// Multiplies and divides rounding to the nearest, halves away from zero. The
/// divider is positive: the reader checks the stored heights and resolution it comes from.
/// The result is kept within the coordinate limit, whatever resolution and font the
/// factors come from, so that the difference of two (a scaled width) stays inside int.
int MulDiv(int value, int multiplier, int divider)
{
    ZOOM_ASSERT(divider > 0);
    int64_t product = int64_t(value) * multiplier;
    int64_t half = divider / 2;
    int64_t quotient = product >= 0 ? (product + half) / divider : (product - half) / divider;
    return int(std::clamp<int64_t>(quotient, -platform::k_coordinate_limit, platform::k_coordinate_limit));
}

}

void TForm::ReadDescription()
{
    std::string name(ClassName());
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    toolkit::ReadForm(*this, name, FindResource(name));
}

namespace {

// The font's parts, as properties of the form.
void SetFontCharset(TForm& form, int charset)
{
    form.Font().SetCharset(charset);
}
int FontCharset(const TForm& form)
{
    return form.Font().Charset();
}
void SetFontColor(TForm& form, TColor color)
{
    form.Font().SetColor(color);
}
TColor FontColor(const TForm& form)
{
    return form.Font().Color();
}
void SetFontHeight(TForm& form, int height)
{
    form.Font().SetHeight(height);
}
int FontHeight(const TForm& form)
{
    return form.Font().Height();
}
void SetFontName(TForm& form, std::string name)
{
    form.Font().SetName(std::move(name));
}
std::string FontName(const TForm& form)
{
    return form.Font().Name();
}
void SetFontStyle(TForm& form, unsigned style)
{
    form.Font().SetStyle(style);
}
unsigned FontStyle(const TForm& form)
{
    return form.Font().Style();
}
// Stored by the designer; construction here has only the one order.
void SetOldCreateOrder(TForm&, bool)
{
}

constexpr toolkit::NamedValue k_charsets[]
    = { { "DEFAULT_CHARSET", DEFAULT_CHARSET }, { "ANSI_CHARSET", 0 } };
constexpr toolkit::NamedValue k_font_styles[] = { { "fsBold", fsBold }, { "fsItalic", fsItalic },
    { "fsUnderline", fsUnderline }, { "fsStrikeOut", fsStrikeOut } };
constexpr toolkit::NamedValue k_window_states[]
    = { { "wsNormal", wsNormal }, { "wsMinimized", wsMinimized }, { "wsMaximized", wsMaximized } };
// Far beyond any readable text, and far from the int limits that scaling multiplies towards.
constexpr toolkit::IntRange k_font_height_range { -10000, 10000 };

constexpr toolkit::Property k_form_properties[] = {
    { "Caption", toolkit::Text<&TForm::SetCaption, &TForm::Caption>() },
    { "Color", toolkit::Colour<&TForm::SetColor, &TForm::Color>() },
    { "Font.Charset", toolkit::Enum<&SetFontCharset, &FontCharset>(k_charsets) },
    { "Font.Color", toolkit::Colour<&SetFontColor, &FontColor>() },
    { "Font.Height", toolkit::Int<&SetFontHeight, &FontHeight>(k_font_height_range) },
    { "Font.Name", toolkit::Text<&SetFontName, &FontName>() },
    { "Font.Style", toolkit::SetOf<&SetFontStyle, &FontStyle>(k_font_styles) },
    { "OldCreateOrder", toolkit::Bool<&SetOldCreateOrder>() },
    { "OnShow", toolkit::Event<&TForm::OnShow>() },
    { "PixelsPerInch", toolkit::Int<&TForm::SetPixelsPerInch, &TForm::PixelsPerInch>(toolkit::k_positive) },
    { "TextHeight", toolkit::Int<&TForm::SetTextHeight, &TForm::TextHeight>(toolkit::k_positive) },
    { "AutoScroll", toolkit::Bool<&TForm::SetAutoScroll, &TForm::AutoScroll>() },
    { "WindowState", toolkit::Enum<&TForm::SetWindowState, &TForm::WindowState>(k_window_states) },
};

}

constinit const toolkit::PropertyTable TForm::k_properties { &TWinControl::k_properties, k_form_properties };

void TForm::Loaded()
{
    m_described_font_height = m_font.Height();
    FollowResolution(toolkit::EventLoop::Current()->Display().Dpi());
}

void TForm::FollowResolution(int dpi)
{
    if (!m_described_font_height)
        return;
    int height = MulDiv(*m_described_font_height, dpi, m_pixels_per_inch);
    if (height != m_font.Height())
        m_font.SetHeight(height);
    int measured = toolkit::LineHeight(m_font);
    if (measured != m_text_height) {
        ScaleControls(measured, m_text_height);
        m_text_height = measured;
    }
}

void TForm::ScaleControls(int multiplier, int divider)
{
    for (TControl* control : Controls()) {
        int left = MulDiv(control->Left(), multiplier, divider);
        int top = MulDiv(control->Top(), multiplier, divider);
        int right = MulDiv(control->BoundsRect().Right(), multiplier, divider);
        int bottom = MulDiv(control->BoundsRect().Bottom(), multiplier, divider);
        control->SetBounds(left, top, right - left, bottom - top);
        control->FontChanged();
    }
}
