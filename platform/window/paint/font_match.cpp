#include "platform/window/paint/font_match.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <memory>

#include "platform/kernel/code_page.h"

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

// Every printable character of code page 1252, the euro sign included; the
// unassigned bytes come out as C1 controls and are left out with DEL.
std::unique_ptr<FcCharSet, CharSetDeleter> CodePageCharacters() {
  std::unique_ptr<FcCharSet, CharSetDeleter> set(FcCharSetCreate());
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    char c = static_cast<char>(byte);
    std::string utf8 = codepage::ToUtf8(std::string_view(&c, 1));
    FcChar32 ucs4 = 0;
    FcUtf8ToUcs4(reinterpret_cast<const FcChar8*>(utf8.data()), &ucs4, static_cast<int>(utf8.size()));
    if (ucs4 >= 0x7F && ucs4 < 0xA0) continue;
    FcCharSetAddChar(set.get(), ucs4);
  }
  return set;
}

// Only the file and face index travel on: the desktop's own rendering
// preferences would make the pictures differ from one machine to the next.
cairo_font_face_t* FaceFor(FcPattern* candidate) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
  std::unique_ptr<FcPattern, PatternDeleter> bare(FcPatternCreate());
  FcPatternAddString(bare.get(), FC_FILE, file);
  FcPatternAddInteger(bare.get(), FC_INDEX, index);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(bare.get());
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
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted(FcFontSort(nullptr, request.get(), FcFalse, nullptr, &result));
  if (!sorted || sorted->nfont == 0) return nullptr;

  auto needed = CodePageCharacters();
  for (int i = 0; i < sorted->nfont; ++i) {
    FcCharSet* has = nullptr;
    if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch) continue;
    if (!FcCharSetIsSubset(needed.get(), has)) continue;
    if (cairo_font_face_t* face = FaceFor(sorted->fonts[i])) return face;
  }
  return FaceFor(sorted->fonts[0]);
}

}  // namespace paint_device
