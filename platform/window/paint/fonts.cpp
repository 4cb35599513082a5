#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/text_units.h"
#include "platform/window/paint/font.h"
#include "platform/window/paint/font_match.h"

namespace paint_device {

namespace {

// The old platform's system font laid dialogs out on base units of 8 x 16
// pixels; the templates' dialog units only look as designed near that.
constexpr SIZE kSystemBaseUnits{8, 16};
constexpr int kScreenDpi = 96;

struct FontRegistry {
  std::vector<std::unique_ptr<HFONT__>> fonts;  // never freed: a handle stays valid for the run
  std::map<std::pair<std::string, int>, HFONT> by_request;
  HFONT system = nullptr;
};

FontRegistry& Registry() {
  static FontRegistry registry;
  return registry;
}

cairo_scaled_font_t* ScaledFont(cairo_font_face_t* face, double pixel_size, const cairo_font_options_t* options) {
  cairo_matrix_t size;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&size, pixel_size, pixel_size);
  cairo_matrix_init_identity(&identity);
  return cairo_scaled_font_create(face, &size, &identity, options);
}

// The old platform's average width: the 52 letters, halved with rounding.
int BaseWidth(cairo_scaled_font_t* scaled) {
  cairo_text_extents_t letters;
  cairo_scaled_font_text_extents(scaled, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &letters);
  int width = static_cast<int>(std::lround(letters.x_advance));
  return (width / 26 + 1) / 2;
}

// Ascent and descent from the outlines' design. The ascent is rounded up, so
// the accents on capitals stay inside the line; the descent to the nearest
// pixel: hinted extents round it up as well and leave lines a pixel too tall.
void MeasureHeight(cairo_font_face_t* face, double pixel_size, TEXTMETRIC* tm) {
  cairo_font_options_t* options = cairo_font_options_copy(TextOptions());
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* design = ScaledFont(face, pixel_size, options);
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(design, &extents);
  tm->tmAscent = static_cast<int>(std::ceil(extents.ascent));
  tm->tmDescent = static_cast<int>(std::lround(extents.descent));
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  tm->tmExternalLeading = std::max(0, static_cast<int>(std::lround(extents.height)) - tm->tmHeight);
  cairo_scaled_font_destroy(design);
  cairo_font_options_destroy(options);
}

SIZE BaseUnitsAt(cairo_font_face_t* face, double pixel_size) {
  TEXTMETRIC tm;
  MeasureHeight(face, pixel_size, &tm);
  cairo_scaled_font_t* scaled = ScaledFont(face, pixel_size, TextOptions());
  SIZE base{BaseWidth(scaled), tm.tmHeight};
  cairo_scaled_font_destroy(scaled);
  return base;
}

Glyph MeasureGlyphIn(cairo_scaled_font_t* scaled, char32_t ch) {
  Glyph glyph;
  std::string utf8;
  text::AppendUtf8(utf8, ch);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                       nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
    return glyph;
  }
  if (count >= 1) {
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(scaled, glyphs, 1, &extents);
    glyph.index = glyphs[0].index;
    glyph.advance = static_cast<int>(std::lround(extents.x_advance));
    glyph.drawn = true;
  }
  cairo_glyph_free(glyphs);
  return glyph;
}

// A glyph index of 0 is the face's mark for a character it does not have.
Glyph MeasureGlyph(const HFONT__& font, char32_t ch) {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return Glyph{};
  Glyph own = MeasureGlyphIn(font.scaled, ch);
  if (!own.drawn || own.index != 0) return own;
  cairo_font_face_t* face = FaceHolding(ch);
  if (face == nullptr || face == font.face) return own;
  cairo_scaled_font_t*& scaled = font.fallbacks[face];
  if (scaled == nullptr) scaled = ScaledFont(face, font.pixel_size, TextOptions());
  Glyph borrowed = MeasureGlyphIn(scaled, ch);
  if (!borrowed.drawn || borrowed.index == 0) return own;
  borrowed.fallback = face;
  return borrowed;
}

// `base_size`: the size the dialog units are measured at, when the glyphs
// are drawn at another.
std::unique_ptr<HFONT__> Measure(cairo_font_face_t* face, double pixel_size, double base_size = 0) {
  auto font = std::make_unique<HFONT__>();
  font->face = cairo_font_face_reference(face);
  font->pixel_size = pixel_size;
  TEXTMETRIC& tm = font->metrics;
  MeasureHeight(face, pixel_size, &tm);
  font->scaled = ScaledFont(face, pixel_size, TextOptions());
  for (char32_t ch = 0; ch < font->latin1.size(); ++ch) {
    font->latin1[ch] = MeasureGlyph(*font, ch);
    tm.tmMaxCharWidth = std::max(tm.tmMaxCharWidth, font->latin1[ch].advance);
  }
  tm.tmAveCharWidth = GlyphOf(*font, 'x').advance;
  font->base_units = base_size > 0 ? BaseUnitsAt(face, base_size) : SIZE{BaseWidth(font->scaled), tm.tmHeight};
  return font;
}

HFONT Keep(std::unique_ptr<HFONT__> font) {
  HFONT handle = font.get();
  Registry().fonts.push_back(std::move(font));
  return handle;
}

// How far base units are from the designed ones, each axis relative to its size.
double Misfit(SIZE base) {
  return std::abs(base.cx - kSystemBaseUnits.cx) / double(kSystemBaseUnits.cx) +
         std::abs(base.cy - kSystemBaseUnits.cy) / double(kSystemBaseUnits.cy);
}

// cairo's own face still finds something on a machine whose fontconfig has
// no font cache to sort.
cairo_font_face_t* FaceForFamily(const char* family) {
  if (cairo_font_face_t* face = MatchFace(family)) return face;
  return cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

HFONT CreateSystemFont() {
  cairo_font_face_t* face = FaceForFamily("DejaVu Sans,sans-serif");
  double best_size = 0;
  double best_misfit = 0;
  for (double pixel_size = 10; pixel_size <= 18; pixel_size += 0.5) {
    double misfit = Misfit(BaseUnitsAt(face, pixel_size));
    if (best_size == 0 || misfit < best_misfit) {
      best_size = pixel_size;
      best_misfit = misfit;
    }
  }
  HFONT font = Keep(Measure(face, best_size));
  cairo_font_face_destroy(face);
  return font;
}

// Faces the old dialogs name that no Linux desktop has.
bool IsOldSansFace(const std::string& face) {
  static const char* const kSansAliases[] = {"helv", "ms sans serif", "ms shell dlg", "system"};
  std::string lower;
  for (char c : face) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* alias : kSansAliases)
    if (lower == alias) return true;
  return false;
}

// An old face's nearest kin.
std::string FamilyRequest(const std::string& face) {
  return IsOldSansFace(face) ? "DejaVu Sans,sans-serif" : face + ",DejaVu Sans,sans-serif";
}

// The old faces' small letters are narrow: a label such as "Dateiname:" just
// fills the rectangle the template gives it. Their kin's are wider for the
// same average letter, so its glyphs are drawn a size smaller than the dialog
// units are measured at, and the templates' texts fit as they did.
constexpr double kOldFaceGlyphShrink = 10.0 / 11.0;

}  // namespace

const cairo_font_options_t* TextOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    // Unhinted outlines stay inside the line the design metrics give; hinted
    // ones push accents on capitals a pixel above it, where a control clips.
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    return o;
  }();
  return options;
}

const Glyph& GlyphOf(const HFONT__& font, char32_t ch) {
  if (ch < font.latin1.size()) return font.latin1[ch];
  auto found = font.others.find(ch);
  if (found == font.others.end()) found = font.others.emplace(ch, MeasureGlyph(font, ch)).first;
  return found->second;
}

const HFONT__& FontOf(HFONT font) {
  FontRegistry& registry = Registry();
  for (const auto& kept : registry.fonts)
    if (kept.get() == font) return *kept;
  return *GetSystemFont();
}

}  // namespace paint_device

HFONT GetSystemFont() {
  auto& registry = paint_device::Registry();
  if (registry.system == nullptr) registry.system = paint_device::CreateSystemFont();
  return registry.system;
}

HFONT CreateDialogFont(LPCSTR face, int points) {
  if (face == nullptr || *face == '\0' || points <= 0) return GetSystemFont();
  int pixel_size = (points * paint_device::kScreenDpi + 36) / 72;
  auto& registry = paint_device::Registry();
  auto key = std::make_pair(std::string(face), pixel_size);
  if (auto found = registry.by_request.find(key); found != registry.by_request.end()) return found->second;
  cairo_font_face_t* matched = paint_device::FaceForFamily(paint_device::FamilyRequest(face).c_str());
  HFONT font = paint_device::IsOldSansFace(face)
                   ? paint_device::Keep(
                         paint_device::Measure(matched, pixel_size * paint_device::kOldFaceGlyphShrink, pixel_size))
                   : paint_device::Keep(paint_device::Measure(matched, pixel_size));
  cairo_font_face_destroy(matched);
  registry.by_request.emplace(key, font);
  return font;
}

SIZE GetFontBaseUnits(HFONT font) { return paint_device::FontOf(font).base_units; }
