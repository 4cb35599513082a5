#pragma once
// SDL's keys as the window manager's virtual keys.
#include <SDL.h>

#include "platform/screen/screen.h"

namespace screen {

// 0 for a key the window manager has no code for: such a key still types its
// character through the text event.
unsigned VirtualKeyOf(SDL_Keycode key);

// Alt is the left Alt key alone: AltGr (right Alt, or the mode switch) types
// characters on many layouts and must never reach the dialog manager as Alt.
Modifiers ModifiersOf(Uint16 sdl_mods);

// Whether SDL will follow this key with a text event that is the key's
// shortcut letter rather than typing: after left Alt or Ctrl, but not AltGr.
bool KeyTextIsShortcut(Uint16 sdl_mods);

}  // namespace screen
