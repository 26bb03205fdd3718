// SPDX-License-Identifier: MIT
#include "toolkit/graphics/text.h"

#include "toolkit/core/utf8.h"
#include "toolkit/graphics/font_file.h"
#include "toolkit/graphics/text_libraries.h"

#include <cairo-ft.h>
#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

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

std::thread* g_set_up = nullptr;
// Written by the set-up before it is joined.
bool g_had_room = false;

void SetUp()
{
    g_had_room = toolkit::RoomForFontConfiguration();
    if (g_had_room)
        FcInit();
}

void WaitForSetUp()
{
    toolkit::PrepareTextLibraries();
    // Once: the set-up's thread is joined, or the set-up is done here when it never started.
    static const bool had_room = [] {
        if (g_set_up)
            g_set_up->join();
        else
            SetUp();
        return g_had_room;
    }();
    if (!had_room)
        throw std::bad_alloc();
}

// One face of a fallback list; its scaled font is made when a character first
// needs it. A face cairo cannot open (a file gone since fontconfig's cache was
// made, a damaged one) drops out of the list.
struct Face {
    FcPattern* pattern;
    FcCharSet* charset;
    cairo_scaled_font_t* scaled { nullptr };
    bool broken { false };
};

// The installed faces that draw a font, best first: a character is drawn by the
// first face that has it, so Hangul comes from an installed Korean face.
struct FallbackList {
    FcPattern* request { nullptr };
    std::vector<Face> faces;
    double pixels { 0 };
};

FcPattern* Request(const TFont& font, double pixels)
{
    std::string family = font.Name();
    for (const FaceSubstitute& s : k_substitutes) {
        if (font.Name() == s.stored)
            family = s.installed;
    }
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddDouble(request, FC_PIXEL_SIZE, pixels);
    FcPatternAddInteger(request, FC_WEIGHT, font.Style() & fsBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, font.Style() & fsItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    return request;
}

// Lists live as long as the process, like a font map's: a form asks for the same few fonts again and again.
FallbackList& FallbacksFor(const TFont& font)
{
    using Key = std::tuple<std::string, int, unsigned>;
    static auto* lists = new std::map<Key, FallbackList>;
    int pixels = std::max(std::abs(font.Height()), 1);
    Key key { font.Name(), pixels, font.Style() & (fsBold | fsItalic) };
    auto found = lists->find(key);
    if (found != lists->end())
        return found->second;
    WaitForSetUp();
    FallbackList& list = (*lists)[key];
    list.pixels = pixels;
    list.request = Request(font, pixels);
    FcResult result;
    if (FcFontSet* sorted = FcFontSort(nullptr, list.request, FcTrue, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont; ++i) {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch) {
                FcPatternReference(sorted->fonts[i]);
                list.faces.push_back({ sorted->fonts[i], charset });
            }
        }
        FcFontSetDestroy(sorted);
    }
    return list;
}

// Null when the face cannot be drawn.
cairo_scaled_font_t* ScaledFont(const FallbackList& list, Face& face)
{
    if (face.scaled || face.broken)
        return face.scaled;
    // The face with the user's rendering settings (hinting, antialiasing) filled in,
    // drawn from a face of ours: cairo would map the file.
    FcPattern* prepared = FcFontRenderPrepare(nullptr, list.request, face.pattern);
    if (!prepared)
        throw std::bad_alloc();
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetInteger(prepared, FC_INDEX, 0, &index);
    if (FcPatternGetString(prepared, FC_FILE, 0, &file) == FcResultMatch) {
        if (FT_Face opened = toolkit::OpenFontFile(reinterpret_cast<const char*>(file), index)) {
            FcPatternDel(prepared, FC_FT_FACE);
            FcPatternAddFTFace(prepared, FC_FT_FACE, opened);
        }
    }
    cairo_font_face_t* font_face = cairo_ft_font_face_create_for_pattern(prepared);
    FcPatternDestroy(prepared);
    cairo_matrix_t size, device;
    cairo_matrix_init_scale(&size, list.pixels, list.pixels);
    cairo_matrix_init_identity(&device);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    face.scaled = cairo_scaled_font_create(font_face, &size, &device, options);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(font_face);
    if (cairo_scaled_font_status(face.scaled) != CAIRO_STATUS_SUCCESS) {
        // Drawn, it would put the whole canvas into its error state.
        cairo_scaled_font_destroy(face.scaled);
        face.scaled = nullptr;
        face.broken = true;
    }
    return face.scaled;
}

cairo_font_extents_t Extents(cairo_scaled_font_t* font)
{
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(font, &extents);
    return extents;
}

bool IsSpace(char32_t c)
{
    return c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

constexpr size_t k_no_face = SIZE_MAX;

// The best face that can be drawn: its metrics are the font's. k_no_face when none can.
size_t PrimaryFace(FallbackList& list)
{
    for (size_t i = 0; i < list.faces.size(); ++i) {
        if (ScaledFont(list, list.faces[i]))
            return i;
    }
    return k_no_face;
}

// The face that draws the character. A space stays in the face before it, so a
// run of Hangul words is not broken up by the Latin face's spaces. A character
// no face has is drawn by the primary face, as its missing-glyph box.
size_t FaceIndexFor(FallbackList& list, char32_t c, size_t previous, size_t primary)
{
    if (IsSpace(c) && previous < list.faces.size() && FcCharSetHasChar(list.faces[previous].charset, c))
        return previous;
    for (size_t i = 0; i < list.faces.size(); ++i) {
        if (FcCharSetHasChar(list.faces[i].charset, c) && ScaledFont(list, list.faces[i]))
            return i;
    }
    return primary;
}

struct GlyphRun {
    cairo_scaled_font_t* font;
    std::vector<cairo_glyph_t> glyphs;
};

}

// A set line: its glyphs in runs of one face each, placed from (0, 0).
struct toolkit::TextLine::Set {
    const FallbackList* list { nullptr };
    std::vector<GlyphRun> runs;
    int width { 0 };
    int height { 0 };
    double ascent { 0 };
    // Resolved when drawn: a system colour is the palette's at that time.
    TColor color { clBlack };
    unsigned strokes { 0 };
    // Where each character's advance begins, then where the line ends: what assistive clients
    // are told of the glyphs' places.
    std::vector<int> edges;
    std::string family;
};

namespace {

using Line = toolkit::TextLine::Set;

Line SetLine(FallbackList& list, std::string_view utf8)
{
    Line line;
    line.list = &list;
    size_t primary = PrimaryFace(list);
    if (primary == k_no_face)
        return line;
    line.ascent = Extents(list.faces[primary].scaled).ascent;
    FcChar8* family = nullptr;
    if (FcPatternGetString(list.faces[primary].pattern, FC_FAMILY, 0, &family) == FcResultMatch)
        line.family = reinterpret_cast<const char*>(family);
    auto edge = [](int64_t x) { return int(std::clamp<int64_t>(x, 0, INT_MAX)); };
    size_t previous = list.faces.size();
    // The last glyph's advance waits to be rounded until kerning with the next glyph is known.
    // Kerning pairs come from a face's kern table (FreeType reads no GPOS); the faces we
    // install have one. The pen runs in 64 bits: a long line in a huge font passes what an
    // int holds, and its width then stops at the widest an int can say.
    double pending = 0;
    int64_t pen = 0;
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = toolkit::NextCharacter(utf8, at);
        if (c < 0x20 || c == 0x7F) {
            // Drawn as nothing: a box of no width where the glyph before it ends.
            line.edges.push_back(edge(pen + int64_t(std::floor(pending + 0.5))));
            continue;
        }
        size_t index = FaceIndexFor(list, c, previous, primary);
        cairo_scaled_font_t* font = list.faces[index].scaled;
        bool same_run = index == previous;
        if (!same_run) {
            line.runs.push_back({ font, {} });
            line.ascent = std::max(line.ascent, Extents(font).ascent);
            previous = index;
        }
        std::vector<cairo_glyph_t>& glyphs = line.runs.back().glyphs;
        cairo_glyph_t glyph { 0, 0, 0 };
        if (FT_Face face = cairo_ft_scaled_font_lock_face(font)) {
            glyph.index = FT_Get_Char_Index(face, c);
            FT_Vector kerning { 0, 0 };
            if (same_run && FT_HAS_KERNING(face) && face->units_per_EM
                && FT_Get_Kerning(face, FT_UInt(glyphs.back().index), FT_UInt(glyph.index),
                       FT_KERNING_UNSCALED, &kerning)
                    == 0)
                pending += double(kerning.x) * list.pixels / face->units_per_EM;
            cairo_ft_scaled_font_unlock_face(font);
        }
        pen += int64_t(std::floor(pending + 0.5));
        line.edges.push_back(edge(pen));
        glyph.x = double(pen);
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(font, &glyph, 1, &extents);
        pending = extents.x_advance;
        glyphs.push_back(glyph);
    }
    pen += int64_t(std::floor(pending + 0.5));
    line.width = edge(pen);
    line.edges.push_back(line.width);
    return line;
}

// Underline or strike-out under one run, placed and sized by its face's own
// metrics and snapped to whole pixels, so the stroke is crisp.
enum class Stroke { Underline, StrikeOut };

void DrawStroke(cairo_t* cr, const FallbackList& list, const GlyphRun& run, double left, double right,
    double baseline, Stroke stroke)
{
    FT_Face face = cairo_ft_scaled_font_lock_face(run.font);
    if (!face)
        return;
    double scale = face->units_per_EM ? list.pixels / face->units_per_EM : 0;
    // The underline position is the stroke's centre below the baseline, the strike-out position its top
    // above.
    double thickness = face->underline_thickness * scale;
    double top = baseline - face->underline_position * scale - thickness / 2;
    if (stroke == Stroke::StrikeOut) {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        bool known = os2 && os2->yStrikeoutSize > 0;
        thickness = known ? os2->yStrikeoutSize * scale : thickness;
        top = baseline - (known ? os2->yStrikeoutPosition * scale : Extents(run.font).ascent / 3);
    }
    cairo_ft_scaled_font_unlock_face(run.font);
    cairo_rectangle(cr, left, std::round(top), right - left, std::max(std::round(thickness), 1.0));
    cairo_fill(cr);
}

int LineHeight(FallbackList& list)
{
    size_t primary = PrimaryFace(list);
    if (primary == k_no_face)
        return int(list.pixels);
    cairo_font_extents_t extents = Extents(list.faces[primary].scaled);
    // Never 0: the form scales its layout by this height.
    return std::max(int(std::lround(extents.ascent + extents.descent)), 1);
}

}

namespace toolkit {

void StartTextSetUp()
{
    if (g_set_up)
        return;
    // Without a thread to spare, the first measurement sets up on its own.
    try {
        g_set_up = new std::thread(SetUp);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

int LineHeight(const TFont& font)
{
    return LineHeight(FallbacksFor(font));
}

platform::Size TextExtent(const TFont& font, std::string_view utf8)
{
    return TextLine(font, utf8).Extent();
}

TextLine::TextLine(const TFont& font, std::string_view utf8)
{
    FallbackList& list = FallbacksFor(font);
    auto set = std::make_shared<Set>(SetLine(list, utf8));
    set->height = LineHeight(list);
    set->color = font.Color();
    set->strokes = font.Style() & (fsUnderline | fsStrikeOut);
    m_set = std::move(set);
}

platform::Size TextLine::Extent() const
{
    return m_set ? platform::Size { m_set->width, m_set->height } : platform::Size {};
}

std::vector<int> TextLine::CharacterEdges() const
{
    return m_set ? m_set->edges : std::vector<int> {};
}

std::string TextLine::Family() const
{
    return m_set ? m_set->family : std::string {};
}

void DrawTextLine(cairo_t* cr, const TextLine& line, platform::Point at)
{
    if (!line.m_set)
        return;
    const Line& set = *line.m_set;
    uint32_t rgb = ColorToRGB(set.color);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    std::vector<cairo_glyph_t> placed;
    for (const GlyphRun& run : set.runs) {
        placed.assign(run.glyphs.begin(), run.glyphs.end());
        for (cairo_glyph_t& glyph : placed) {
            glyph.x += at.x;
            glyph.y = at.y + set.ascent;
        }
        cairo_set_scaled_font(cr, run.font);
        cairo_show_glyphs(cr, placed.data(), int(placed.size()));
    }
    for (size_t i = 0; set.strokes && i < set.runs.size(); ++i) {
        double left = at.x + set.runs[i].glyphs.front().x;
        double right = i + 1 < set.runs.size() ? at.x + set.runs[i + 1].glyphs.front().x : at.x + set.width;
        double baseline = at.y + set.ascent;
        if (set.strokes & fsUnderline)
            DrawStroke(cr, *set.list, set.runs[i], left, right, baseline, Stroke::Underline);
        if (set.strokes & fsStrikeOut)
            DrawStroke(cr, *set.list, set.runs[i], left, right, baseline, Stroke::StrikeOut);
    }
}

}
