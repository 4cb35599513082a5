/*
 * Turns a family name or a single character into a cairo face by letting fontconfig sort the
 * installed fonts by closeness and taking the first whose character set suffices. Both searches
 * end in FaceFor, which builds the cairo face from the sorted entry. They differ in ownership:
 * MatchFace gives a new reference that its caller destroys, while FaceHolding lends one from its
 * own map. The fontconfig objects sit in unique_ptrs, so the early returns release them too.
 */
#include "platform/window/paint/font_match.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <string>

namespace paint_device {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct CharSetDeleter {
  void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};

// The letters and signs of Western Europe: the printable Latin-1 range and
// the typographic extras of its code pages, the euro sign among them.
std::unique_ptr<FcCharSet, CharSetDeleter> WesternCharacters() {
  std::unique_ptr<FcCharSet, CharSetDeleter> set(FcCharSetCreate());
  // 0x7F to 0x9F are control codes without a picture; asking for them would turn down faces that
  // are otherwise complete.
  for (FcChar32 ch = 0x20; ch <= 0xFF; ++ch)
    if (ch < 0x7F || ch >= 0xA0) FcCharSetAddChar(set.get(), ch);
  for (FcChar32 ch :
       {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
        0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178})
    FcCharSetAddChar(set.get(), ch);
  return set;
}

// Only the file and face index travel on: the desktop's own rendering
// preferences would make the pictures differ from one machine to the next.
cairo_font_face_t* FaceFor(FcPattern* candidate) {
  // `file` will point into `candidate`, so it is good only while the sorted set lives; adding it
  // to the new pattern copies it.
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  // The result is not checked: without an index in the pattern, 0 stands, the first face of the
  // file.
  FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
  std::unique_ptr<FcPattern, PatternDeleter> bare(FcPatternCreate());
  FcPatternAddString(bare.get(), FC_FILE, file);
  FcPatternAddInteger(bare.get(), FC_INDEX, index);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(bare.get());
  // cairo reports failure through an error object, not a null pointer, so the status has to be
  // asked.
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  return face;
}

}  // namespace

cairo_font_face_t* MatchFace(const char* family) {
  std::unique_ptr<FcPattern, PatternDeleter> request(
      FcNameParse(reinterpret_cast<const FcChar8*>(family != nullptr ? family : "sans-serif")));
  if (!request) return nullptr;
  FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
  FcDefaultSubstitute(request.get());
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off. Trimming drops fonts that add no character to those before them,
  // and could so remove the one face that holds the whole Western set by itself.
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted(FcFontSort(nullptr, request.get(), FcFalse, nullptr, &result));
  if (!sorted || sorted->nfont == 0) return nullptr;

  auto needed = WesternCharacters();
  for (int i = 0; i < sorted->nfont; ++i) {
    FcCharSet* has = nullptr;
    if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch) continue;
    if (!FcCharSetIsSubset(needed.get(), has)) continue;
    if (cairo_font_face_t* face = FaceFor(sorted->fonts[i])) return face;
  }
  // No face had the full set, so the closest one serves; GlyphOf's fallback fills its gaps.
  return FaceFor(sorted->fonts[0]);
}

cairo_font_face_t* FaceHolding(char32_t ch) {
  static std::map<std::string, cairo_font_face_t*> kept;  // by file and index, never freed
  std::unique_ptr<FcPattern, PatternDeleter> request(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
  std::unique_ptr<FcCharSet, CharSetDeleter> wanted(FcCharSetCreate());
  if (!request || !wanted) return nullptr;
  FcCharSetAddChar(wanted.get(), ch);
  // The character must be in the request before the sort, so that coverage counts in the order.
  FcPatternAddCharSet(request.get(), FC_CHARSET, wanted.get());
  FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
  FcDefaultSubstitute(request.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted(FcFontSort(nullptr, request.get(), FcFalse, nullptr, &result));
  if (!sorted) return nullptr;
  for (int i = 0; i < sorted->nfont; ++i) {
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    // Sorting only prefers faces with the character, so the list still holds some without it.
    if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, ch))
      continue;
    if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
    // Index 2 of "a.ttc" gives "a.ttc#2". One pointer per face matters: MeasureGlyph keys its
    // scaled fonts by it and compares it with the font's own.
    std::string key = reinterpret_cast<const char*>(file) + std::string("#") + std::to_string(index);
    if (auto found = kept.find(key); found != kept.end()) return found->second;
    // A face that cannot be opened is not kept, and the search goes on to the next.
    if (cairo_font_face_t* face = FaceFor(sorted->fonts[i])) return kept.emplace(key, face).first->second;
  }
  return nullptr;
}

}  // namespace paint_device
