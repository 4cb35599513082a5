/*
 * Finds the static text that names a control and turns control texts into names and key bindings.
 * FindLabel scores the visible text statics among the control's siblings with Distance and keeps
 * the nearest; the text functions work on strings alone and need no window.
 */
#include "platform/accessibility/labels.h"

#include <strings.h>

#include <algorithm>
#include <optional>

#include "platform/kernel/text_units.h"
#include "platform/window/window_manager.h"

namespace accessibility {
namespace {

bool IsTextStatic(HWND hwnd) {
  char name[16];
  if (GetClassName(hwnd, name, sizeof name) == 0 || strcasecmp(name, "STATIC") != 0) return false;
  return (GetWindowLong(hwnd, GWL_STYLE) & 0x000F) != SS_ICON && IsWindowVisible(hwnd) && GetWindowTextLength(hwnd) > 0;
}

// The ends are exclusive: 0..10 and 10..20 only touch and do not overlap.
bool Overlap(int a_from, int a_to, int b_from, int b_to) { return a_from < b_to && b_from < a_to; }

// How far `label` stands from `field` as its label, or nothing when it does not
// stand where a label would: a label on the same row comes before one above.
std::optional<long> Distance(const RECT& label, const RECT& field) {
  // Added to the distance of a label above, so that one on the same row wins even from far away:
  // 300 to the left beats 2 above, which scores 1048578.
  constexpr long kAbove = 1L << 20;
  if (Overlap(label.top, label.bottom, field.top, field.bottom) && label.right <= field.left + 1)
    return field.left - label.right;
  int height = field.bottom - field.top;
  if (Overlap(label.left, label.right, field.left, field.right) && label.bottom <= field.top + 1 &&
      field.top - label.bottom <= height)
    return kAbove + (field.top - label.bottom);
  return std::nullopt;
}

}  // namespace

HWND FindLabel(HWND control) {
  HWND parent = GetParent(control);
  if (parent == nullptr || (GetWindowLong(control, GWL_STYLE) & WS_CHILD) == 0) return nullptr;
  RECT field;
  GetWindowRect(control, &field);
  HWND best = nullptr;
  long best_distance = 0;
  for (HWND sibling = GetWindow(parent, GW_CHILD); sibling != nullptr; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (sibling == control || !IsTextStatic(sibling)) continue;
    RECT label;
    GetWindowRect(sibling, &label);
    std::optional<long> distance = Distance(label, field);
    // Strictly nearer, so of two labels at the same distance the first in sibling order stays.
    if (distance && (best == nullptr || *distance < best_distance)) {
      best = sibling;
      best_distance = *distance;
    }
  }
  return best;
}

std::string WithoutMnemonic(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the mark and takes the next character as it is, which turns "&&" into "&". An '&' at
    // the very end marks nothing and is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string NameFromLabel(std::string_view label) {
  std::string name = WithoutMnemonic(label);
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string KeyBindingOf(std::string_view text) {
  char32_t mnemonic = text::MnemonicOf(text);
  if (mnemonic == 0) return {};
  std::string key = "<Alt>";
  // Folded so that "&Ok" and "&ok" give the same binding.
  text::AppendUtf8(key, text::FoldCase(mnemonic));
  return key;
}

}  // namespace accessibility
