/*
 * Translates SDL key codes and modifier bits into the window manager's terms. The functions keep
 * no state; AltGr is singled out in one helper, so that modifiers and the shortcut test agree on
 * it.
 */
#include "platform/screen/sdl/key_map.h"

#include "platform/screen/virtual_keys.h"

namespace screen {

namespace {

bool AltGr(Uint16 mods) { return (mods & (KMOD_RALT | KMOD_MODE)) != 0; }

}  // namespace

unsigned VirtualKeyOf(SDL_Keycode key) {
  // Both ranges are contiguous, so the offset carries over: SDLK_c is 2 past SDLK_a and gives 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<unsigned>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<unsigned>(key - SDLK_0);
  switch (key) {
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    // Right Alt has no case here and yields 0, in keeping with ModifiersOf.
    case SDLK_LALT:
      return VK_MENU;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_END:
      return VK_END;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_F4:
      return VK_F4;
    default:
      return 0;
  }
}

Modifiers ModifiersOf(Uint16 sdl_mods) {
  Modifiers mods;
  mods.shift = (sdl_mods & KMOD_SHIFT) != 0;
  // AltGr is reported by some X servers as right Alt plus left Ctrl.
  mods.ctrl = (sdl_mods & KMOD_CTRL) != 0 && !AltGr(sdl_mods);
  mods.alt = (sdl_mods & KMOD_LALT) != 0;
  return mods;
}

// AltGr reported as right Alt plus left Ctrl leaves both flags false, so the character it types is
// kept.
bool KeyTextIsShortcut(Uint16 sdl_mods) {
  Modifiers mods = ModifiersOf(sdl_mods);
  return mods.alt || mods.ctrl;
}

}  // namespace screen
