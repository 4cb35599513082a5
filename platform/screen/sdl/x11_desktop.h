#pragma once
// What the window managers of an X11 desktop read from a window beyond what
// SDL sets, through SDL's own connection to the display. Each call does
// nothing on another desktop.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace screen {

// A dialog-type window in the modal state (_NET_WM_WINDOW_TYPE_DIALOG,
// _NET_WM_STATE_MODAL); SDL makes it transient for its owner. Only read when
// the window is mapped, so set before it is first shown.
void MarkModalDialog(SDL_Window* window);

// The position is the program's (PPosition), not one the user chose
// (USPosition), which SDL claims for every window it places; and a window
// with no owner is transient for none, where SDL, finding no window manager
// that reads Motif hints, made it transient for the root window.
void ClaimProgramPlacement(SDL_Window* window);

// The legacy title property, WM_NAME, written as X11's conventions ask: SDL
// writes the title's UTF-8 bytes there as if they were Latin-1, so that
// window lists and tools reading it show "Datei Ã\226ffnen" for "Datei Öffnen".
void SetLegacyTitle(SDL_Window* window, const char* utf8);

// A protocol error on the display is written to standard error and the
// program goes on. Xlib's own handler ends the process: a request that names a
// window the server has just destroyed (SDL's and the desktop's requests race
// with every window's end) would otherwise end the program, in the middle of a
// run as well. Losing the display itself still ends it.
void ReportXErrorsAndGoOn();

// _NET_WM_ICON with every size of the icon: each a list of its width, its
// height and its 0xAARRGGBB pixels.
void SetIconSizes(SDL_Window* window, const std::vector<std::vector<uint32_t>>& sizes);

// Whether `message`, one of SDL's window-system messages, tells that the
// window manager has just marked `window` as the one with the focus
// (_NET_WM_STATE_FOCUSED). i3 marks and raises the owner of a modal dialog
// when the owner is focused, yet leaves the keyboard with the dialog, so SDL
// tells of no change of the focus.
bool MarkedFocused(SDL_Window* window, const SDL_SysWMmsg& message);

// Rings the bell for the window; false where the window is not on X11.
bool RingBell(SDL_Window* window);

// The desktop's font resolution, Xft.dpi in the X resources of the display
// named by DISPLAY; nullopt where none is set.
std::optional<double> ResourceDpi();

}  // namespace screen
