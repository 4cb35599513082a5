/*
 * Measures and draws text for the device context functions. DrawText does the most: it turns the
 * caller's text into the text as shown, shortens it if asked, lays it out as lines, and then
 * either reports the size or draws line by line. Lines are byte ranges into the shown text, so
 * that string must stay unchanged once LayOut has run. Widths come from RunWidth throughout, and
 * drawing goes through DrawRun.
 */
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/text_units.h"
#include "platform/window/paint/cairo_records.h"
#include "platform/window/paint/font.h"
#include "platform/window/paint/text_run.h"

namespace {

// A negative count means the text ends at its zero byte; otherwise exactly count bytes are taken.
// A null text is empty whatever the count.
std::string_view TextOf(LPCSTR text, int count) {
  if (text == nullptr) return {};
  return count < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(count));
}

// The text as shown: "&x" loses its "&" and marks x, "&&" becomes "&".
struct Shown {
  std::string text;
  // Byte offset into `text`, after the prefixes are gone, of the character to underline; -1 for
  // none.
  int underline = -1;
};

// "Save &As" becomes "Save As" with underline 5. With several marks the last one wins, and a lone
// "&" at the very end stays as text, since nothing follows it to mark.
Shown StripPrefixes(std::string_view text) {
  Shown shown;
  shown.text.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&') shown.underline = static_cast<int>(shown.text.size());
    }
    shown.text += text[i];
  }
  return shown;
}

// A range of bytes in the shown text, without the line break or the spaces at which the line was
// broken.
struct Line {
  size_t start;
  size_t length;
};

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Where the part of text[from, end) that fits `width` ends: after its last
// path separator when that keeps some of it, else after its last whole
// character that fits; always at least one character.
size_t FittingEnd(const HFONT__& font, std::string_view text, size_t from, size_t end, int width) {
  // The first character is accepted unmeasured, so the caller moves forward even when the width is
  // too small for it.
  size_t fit = text::NextBoundary(text, from);
  for (size_t next = fit; next < end;) {
    next = text::NextBoundary(text, next);
    if (paint_device::RunWidth(font, text.substr(from, next - from)) > width) break;
    fit = next;
  }
  // Searches backwards from the fitting end: if "dir/fi" of "dir/file" fits, the result is 4, just
  // after the "/". A separator that is the very first byte does not count, as the line would hold
  // nothing else.
  for (size_t at = fit; at > from + 1; --at)
    if (IsPathSeparator(text[at - 1])) return at;
  return fit;
}

// Greedy breaking at spaces. A word wider than the line stays whole, as on
// the old platform, and is clipped; with `break_words` it is broken instead.
void BreakParagraph(const HFONT__& font, std::string_view text, size_t start, size_t end, int width, bool break_words,
                    std::vector<Line>& lines) {
  // With room for "one two" but not for all of "one two three", the first line is bytes 0 to 7 and
  // the next starts at 8, the space between them belonging to neither. An empty paragraph still
  // yields one empty line, so blank lines keep their height.
  size_t line_start = start;
  while (true) {
    size_t line_end = line_start;  // the end of the last word that fits
    size_t pos = line_start;
    while (pos < end) {
      size_t word_end = pos;
      while (word_end < end && text[word_end] != ' ') ++word_end;
      bool fits = paint_device::RunWidth(font, text.substr(line_start, word_end - line_start)) <= width;
      // Something already stands on this line, so the word that does not fit moves to the next
      // one, where it is measured again.
      if (!fits && line_end > line_start) break;
      // Reached only when no earlier word is on the line. The rest of the broken word starts the
      // next line, as pos is set to the cut itself.
      if (!fits && break_words) {
        line_end = pos = FittingEnd(font, text, line_start, word_end, width);
        break;
      }
      line_end = word_end;
      pos = word_end;
      while (pos < end && text[pos] == ' ') ++pos;
    }
    lines.push_back({line_start, line_end - line_start});
    if (pos >= end) return;
    line_start = pos;
  }
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"

// One line that fits `width`: the text itself, or with DT_END_ELLIPSIS its
// longest start and "…", or with DT_PATH_ELLIPSIS "…" in place of as much of
// its middle as needed, the last path component kept whole where it fits.
std::string Shortened(const HFONT__& font, const std::string& text, int width, UINT format) {
  if (paint_device::RunWidth(font, text) <= width) return text;
  auto width_of = [&](std::string_view run) { return paint_device::RunWidth(font, run); };
  size_t tail = text.size();
  if (format & DT_PATH_ELLIPSIS) {
    size_t separator = text.find_last_of("/\\");
    // For "C:\docs\file.txt" the kept end is "\file.txt", separator included. Without a separator,
    // or with one only at the start, there is no end to keep and the ellipsis goes last.
    tail = separator == std::string::npos || separator == 0 ? text.size() : separator;
    // When even the ellipsis and the last component are too wide, the text is cut at its end
    // instead.
    if (width_of(std::string(kEllipsis) + text.substr(tail)) > width) tail = text.size();
  }
  std::string_view end = std::string_view(text).substr(tail);
  // The longest start that leaves room for "…" and the kept end.
  size_t keep = 0;
  // Grows the start by whole characters, so no UTF-8 sequence is split, and measures the complete
  // candidate each time. If not even one character fits, keep stays 0 and the ellipsis is returned
  // with the kept end alone, however narrow the width.
  for (size_t next = 0; next < tail;) {
    next = text::NextBoundary(text, next);
    if (next > tail) break;
    std::string candidate = text.substr(0, next) + std::string(kEllipsis) + std::string(end);
    if (width_of(candidate) > width) break;
    keep = next;
  }
  return text.substr(0, keep) + std::string(kEllipsis) + std::string(end);
}

// "a\r\nb" gives the ranges {0, 1} and {3, 1}: the "\r" before a "\n" is left out. Text that ends
// in "\n" gets a last empty line, and empty text gets one line. With DT_SINGLELINE line breaks are
// not looked for at all.
std::vector<Line> LayOut(const HFONT__& font, std::string_view text, int width, UINT format) {
  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back({0, text.size()});
    return lines;
  }
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    size_t content_end = end > start && text[end - 1] == '\r' ? end - 1 : end;
    if (format & DT_WORDBREAK)
      BreakParagraph(font, text, start, content_end, width, (format & DT_EDITCONTROL) != 0, lines);
    else
      lines.push_back({start, content_end - start});
    if (end >= text.size()) return lines;
    start = end + 1;
  }
}

}  // namespace

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  HDC__* context = paint_device::Resolve(hdc);
  if (context == nullptr || tm == nullptr) return FALSE;
  *tm = paint_device::FontOf(context->font).metrics;
  return TRUE;
}

// Measures the text as a single line with "&" counted like any other character. The height is the
// font's, even for empty text.
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size) {
  HDC__* context = paint_device::Resolve(hdc);
  if (context == nullptr || size == nullptr) return FALSE;
  const HFONT__& font = paint_device::FontOf(context->font);
  *size = SIZE{paint_device::RunWidth(font, TextOf(text, count)), font.metrics.tmHeight};
  return TRUE;
}

// Here x, y is the top-left corner of the text; "&" is drawn as it stands and nothing is
// underlined.
void TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  HDC__* context = paint_device::Resolve(hdc);
  if (context == nullptr) return;
  paint_device::DrawRun(context->cr, paint_device::FontOf(context->font), context->text_color, x, y,
                        TextOf(text, count), -1);
}

int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format) {
  HDC__* context = paint_device::Resolve(hdc);
  if (context == nullptr || rect == nullptr) return 0;
  const HFONT__& font = paint_device::FontOf(context->font);
  Shown shown =
      (format & DT_NOPREFIX) ? Shown{std::string(TextOf(text, count)), -1} : StripPrefixes(TextOf(text, count));
  if ((format & DT_SINGLELINE) && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS))) {
    std::string shortened = Shortened(font, shown.text, rect->right - rect->left, format);
    // Shortening may have removed or moved the marked character, so its offset no longer holds and
    // the underline is dropped.
    if (shortened != shown.text) shown = Shown{std::move(shortened), -1};
  }
  std::vector<Line> lines = LayOut(font, shown.text, rect->right - rect->left, format);
  int line_height = font.metrics.tmHeight;
  int height = line_height * static_cast<int>(lines.size());

  // Only the right and bottom edges are changed, to the widest line and the height of all lines;
  // nothing is drawn.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& line : lines)
      widest =
          std::max(widest, paint_device::RunWidth(font, std::string_view(shown.text).substr(line.start, line.length)));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }

  cairo_t* cr = context->cr;
  // A context without a cairo target can still measure, so the caller gets the height all the
  // same.
  if (cr == nullptr) return height;
  cairo_save(cr);
  if (!(format & DT_NOCLIP)) {
    // cairo_save does not cover the current path, so a leftover one would be added to the clip
    // rectangle.
    cairo_new_path(cr);
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_clip(cr);
  }
  int y = rect->top;
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) y += (rect->bottom - rect->top - line_height) / 2;
  for (const Line& line : lines) {
    std::string_view run = std::string_view(shown.text).substr(line.start, line.length);
    int width = paint_device::RunWidth(font, run);
    int x = rect->left;
    if (format & DT_CENTER)
      x += (rect->right - rect->left - width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - width;
    // Turns the offset in the whole text into one within this line: underline 10 on a line
    // starting at 8 becomes 2. Lines without the marked character get -1.
    int underline =
        shown.underline >= static_cast<int>(line.start) && shown.underline < static_cast<int>(line.start + line.length)
            ? shown.underline - static_cast<int>(line.start)
            : -1;
    paint_device::DrawRun(cr, font, context->text_color, x, y, run, underline);
    y += line_height;
  }
  cairo_restore(cr);
  return height;
}
