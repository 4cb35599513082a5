/*
 * Creates and destroys paint contexts and keeps their font, text colour, clip and saved levels.
 * Both create functions enter the context in one shared set, and the calls that take a handle look
 * it up there first, so an unknown handle has no effect. A context without a cairo context still
 * keeps its font, colour and saved levels, but has nothing to draw with.
 */
#include <unordered_set>

#include "platform/window/paint.h"
#include "platform/window/paint/cairo_records.h"

namespace paint_device {

namespace {

// Contexts are short-lived and few; the set lets a stale handle be refused.
std::unordered_set<HDC__*>& LiveContexts() {
  static std::unordered_set<HDC__*> live;
  return live;
}

HDC Register(HDC__* context) {
  LiveContexts().insert(context);
  return context;
}

}  // namespace

// Compares the address without reading through it, so a handle already destroyed can be asked
// about.
HDC__* Resolve(HDC hdc) { return LiveContexts().contains(hdc) ? hdc : nullptr; }

cairo_t* DrawingContext(HDC hdc) {
  HDC__* context = Resolve(hdc);
  return context != nullptr ? context->cr : nullptr;
}

void SetSourceColor(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

HDC CreateContext(Surface* surface, POINT origin, const RECT& clip, HFONT font) {
  if (surface == nullptr) return CreateMeasuringContext(font);
  auto* context = new HDC__;
  context->cr = cairo_create(surface->image);
  context->font = font != nullptr ? font : GetSystemFont();
  // The order matters: the clip is set after the scale but before the shift, because it is given
  // in surface coordinates and not client ones. At scale 2, with clip.left 10 and origin.x 30, the
  // clip starts at device pixel 20 and client x 0 lands on pixel 60.
  cairo_scale(context->cr, surface->scale, surface->scale);
  cairo_rectangle(context->cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  cairo_clip(context->cr);
  cairo_translate(context->cr, origin.x, origin.y);
  // Edges and lines are filled rectangles on whole logical pixels: unsmoothed,
  // each is whole device pixels at a fractional scale too, and stays sharp.
  cairo_set_antialias(context->cr, CAIRO_ANTIALIAS_NONE);
  return Register(context);
}

HDC CreateMeasuringContext(HFONT font) {
  auto* context = new HDC__;
  context->font = font != nullptr ? font : GetSystemFont();
  return Register(context);
}

void DestroyContext(HDC hdc) {
  HDC__* context = Resolve(hdc);
  if (context == nullptr) return;
  // Taken out of the set before the delete, so that the handle stops resolving and a second
  // destroy returns early.
  LiveContexts().erase(context);
  if (context->cr != nullptr) cairo_destroy(context->cr);
  delete context;
}

}  // namespace paint_device

using paint_device::Resolve;

HFONT SelectFont(HDC hdc, HFONT font) {
  HDC__* context = Resolve(hdc);
  if (context == nullptr || font == nullptr) return nullptr;
  HFONT before = context->font;
  context->font = font;
  return before;
}

void SetTextColor(HDC hdc, COLORREF color) {
  if (HDC__* context = Resolve(hdc)) context->text_color = color;
}

void IntersectClipRect(HDC hdc, const RECT& rect) {
  cairo_t* cr = paint_device::DrawingContext(hdc);
  if (cr == nullptr) return;
  // Drops any path left from earlier drawing, which would otherwise become part of the clip. The
  // clip can only shrink here; RestoreDC brings the wider one back.
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_clip(cr);
}

int SaveDC(HDC hdc) {
  HDC__* context = Resolve(hdc);
  if (context == nullptr) return 0;
  context->saved.push_back({context->font, context->text_color});
  if (context->cr != nullptr) cairo_save(context->cr);
  // Levels count from 1, which leaves 0 to mean failure.
  return static_cast<int>(context->saved.size());
}

// saved: a level SaveDC returned, or negative to go back that many levels.
BOOL RestoreDC(HDC hdc, int saved) {
  HDC__* context = Resolve(hdc);
  if (context == nullptr) return FALSE;
  int depth = static_cast<int>(context->saved.size());
  // With three levels saved, -1 gives 3, the newest, and -3 gives 1; 0 and -4 both end at 0 and
  // are refused.
  int target = saved < 0 ? depth + saved + 1 : saved;
  if (target < 1 || target > depth) return FALSE;
  // Pops the target level as well as those above it, so its number is no longer valid afterwards.
  // Each pop is matched by one cairo_restore, as each SaveDC made one cairo_save.
  while (static_cast<int>(context->saved.size()) >= target) {
    context->font = context->saved.back().font;
    context->text_color = context->saved.back().text_color;
    context->saved.pop_back();
    if (context->cr != nullptr) cairo_restore(context->cr);
  }
  return TRUE;
}
