#include "tests/e2e/x_spare_keys.h"

#include <X11/Xlib.h>

#include <map>
#include <utility>

#include "platform/kernel/text_units.h"

namespace {

// The keysym of a character: Latin-1 as it is, everything else by its code
// point, as X11 numbers them.
KeySym KeysymOf(char32_t ch) { return ch < 0x100 ? static_cast<KeySym>(ch) : 0x01000000 | static_cast<KeySym>(ch); }

// A key without any symbol; 0 when none is left.
int FreeKey(Display* display) {
  int low = 0, high = 0, per_key = 0;
  XDisplayKeycodes(display, &low, &high);
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &per_key);
  if (map == nullptr) return 0;
  int found = 0;
  for (int code = high; code >= low && found == 0; --code) {
    bool free = true;
    for (int level = 0; level < per_key && free; ++level) free = map[(code - low) * per_key + level] == NoSymbol;
    if (free) found = code;
  }
  XFree(map);
  return found;
}

}  // namespace

std::optional<std::vector<int>> KeysTyping(const std::string& display_name, const std::string& utf8) {
  // The keys bound so far, on each display.
  static std::map<std::pair<std::string, char32_t>, int> bound;
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return std::nullopt;
  std::vector<int> keys;
  for (size_t at = 0, length = 0; at < utf8.size(); at += length) {
    const char32_t ch = text::DecodeAt(utf8, at, &length);
    int& key = bound[{display_name, ch}];
    if (key == 0) {
      key = FreeKey(display);
      if (key == 0) break;
      // The same symbol on both levels: a single one that has a case would
      // give its small letter without Shift.
      KeySym both[] = {KeysymOf(ch), KeysymOf(ch)};
      XChangeKeyboardMapping(display, key, 2, both, 1);
      XSync(display, False);
    }
    keys.push_back(key);
  }
  XCloseDisplay(display);
  if (keys.size() != text::CharacterCount(utf8)) return std::nullopt;
  return keys;
}
