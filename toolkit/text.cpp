/*
 * Measures and draws single lines of text with Pango on cairo. Every call shares one Pango
 * context, made once from the default cairo font map with metric hinting turned off, so glyph
 * advances are not snapped by hinting. Each call turns the TFont into a Pango description, putting
 * an installed face in place of a few stored names and appending a sans-serif fallback. It then
 * builds a fresh layout with underline and strike-out attributes, which the unique_ptr deleters
 * release when the call returns.
 */
#include "toolkit/text.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

namespace {

// Typefaces that form descriptions name but Linux desktops do not have.
struct FaceSubstitute {
    std::string_view stored;
    const char* installed;
};
constexpr FaceSubstitute k_substitutes[] = {
    { "MS Sans Serif", "DejaVu Sans" },
    { "MS Shell Dlg", "DejaVu Sans" },
    { "Tahoma", "DejaVu Sans" },
};

// Lets unique_ptr release a C object through its library's own free function.
template<class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using DescriptionPtr
    = std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, ObjectUnref>;

PangoContext* SharedContext()
{
    // The static is set up once on first use and kept for the life of the process.
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

DescriptionPtr Describe(const TFont& font)
{
    std::string families = font.Name();
    // Names must match exactly, case included.
    for (const FaceSubstitute& s : k_substitutes) {
        if (font.Name() == s.stored)
            families = s.installed;
    }
    // Fontconfig falls back per character, so Hangul comes from an installed Korean face.
    families += ",sans-serif";
    DescriptionPtr description(pango_font_description_new());
    pango_font_description_set_family(description.get(), families.c_str());
    // A negative font height is taken as the same pixel size as a positive one, and the size is
    // given in Pango units.
    pango_font_description_set_absolute_size(
        description.get(), std::abs(font.Height()) * double(PANGO_SCALE));
    pango_font_description_set_weight(
        description.get(), font.Style() & fsBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        description.get(), font.Style() & fsItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

LayoutPtr MakeLayout(PangoContext* context, const TFont& font, std::string_view utf8)
{
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, Describe(font).get());
    // The length is passed explicitly, so the view need not end in a NUL.
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    PangoAttrList* attributes = pango_attr_list_new();
    if (font.Style() & fsUnderline)
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.Style() & fsStrikeOut)
        pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    // The layout keeps its own reference to the list, so dropping this one leaves the attributes
    // in place.
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return LayoutPtr(layout);
}

}

int TextHeight(const TFont& font)
{
    PangoFontMetrics* metrics = pango_context_get_metrics(SharedContext(), Describe(font).get(), nullptr);
    // Ascent plus descent, in Pango units, from the font's metrics for no particular language.
    double height = double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    // Rounded to the nearest pixel. Example: 15360 units / 1024 = 15.
    return int(std::lround(height / PANGO_SCALE));
}

platform::Size TextExtent(const TFont& font, std::string_view utf8)
{
    auto layout = MakeLayout(SharedContext(), font, utf8);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // Widths round up so a line never measures narrower than it draws. Example: 10752 units gives
    // 10.5, which rounds up to 11. The height comes from TextHeight, not from the layout.
    return { int(std::ceil(double(logical.width) / PANGO_SCALE)), TextHeight(font) };
}

void DrawText(cairo_t* cr, const TFont& font, platform::Point at, std::string_view utf8)
{
    auto layout = MakeLayout(SharedContext(), font, utf8);
    uint32_t rgb = ColorToRGB(font.Color());
    // ColorToRGB packs 0xRRGGBB, and each byte becomes a channel from 0 to 1.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_move_to(cr, at.x, at.y);
    // Brings the shared context up to date with this cairo target and transform, and the next call
    // makes the layout measure itself again for it, before it is drawn at the current point.
    pango_cairo_update_context(cr, SharedContext());
    pango_layout_context_changed(layout.get());
    pango_cairo_show_layout(cr, layout.get());
}
