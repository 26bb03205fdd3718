// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/graphics/colors.h"

#include <functional>
#include <string>

enum TFontStyle : unsigned {
    fsBold = 1u << 0,
    fsItalic = 1u << 1,
    fsUnderline = 1u << 2,
    fsStrikeOut = 1u << 3,
};

inline constexpr int DEFAULT_CHARSET = 1;

/// A typeface, size, colour and style. Height < 0 is the character height in
/// pixels; Height > 0 the cell height, internal leading included.
class TFont {
public:
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { Set(m_name, std::move(name)); }
    int Height() const { return m_height; }
    void SetHeight(int height) { Set(m_height, height); }
    TColor Color() const { return m_color; }
    void SetColor(TColor color) { Set(m_color, color); }
    int Charset() const { return m_charset; }
    void SetCharset(int charset) { Set(m_charset, charset); }
    unsigned Style() const { return m_style; }
    void SetStyle(unsigned style) { Set(m_style, style); }

    /// Runs after every change, so whoever uses the font can measure again.
    std::function<void()> OnChange;

private:
    template<class T> void Set(T& field, T value)
    {
        if (field == value)
            return;
        field = std::move(value);
        if (OnChange)
            OnChange();
    }

    std::string m_name { "MS Sans Serif" };
    int m_height { -11 };
    TColor m_color { clWindowText };
    int m_charset { DEFAULT_CHARSET };
    unsigned m_style { 0 };
};
