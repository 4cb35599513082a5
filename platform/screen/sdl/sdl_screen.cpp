#include "platform/screen/sdl/sdl_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/text_units.h"
#include "platform/screen/sdl/display_scale.h"
#include "platform/screen/sdl/key_map.h"
#include "platform/screen/sdl/x11_desktop.h"

namespace screen {

namespace {

// Long enough to be seen, short enough not to hold up typing.
constexpr Uint32 kFlashMs = 100;

bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, name) == 0;
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// A dialog has the size its template gives it: a tiling compositor floats a
// window whose smallest and largest sizes are the same, rather than
// stretching it over the output.
void KeepSize(SDL_Window* window) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_SetWindowMinimumSize(window, width, height);
  SDL_SetWindowMaximumSize(window, width, height);
}

void Invert(SDL_Surface* surface) {
  if (SDL_LockSurface(surface) != 0) return;
  for (int y = 0; y < surface->h; ++y) {
    auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w * surface->format->BytesPerPixel; ++x) row[x] = static_cast<Uint8>(~row[x]);
  }
  SDL_UnlockSurface(surface);
}

// The clipboard and the primary selection are read alike; SDL hands back a
// copy the caller must free.
std::optional<std::string> HeldText(SDL_bool (*has)(), char* (*get)()) {
  if (!has()) return std::nullopt;
  char* text = get();
  if (text == nullptr) return std::nullopt;
  std::string copy(text);
  SDL_free(text);
  return copy;
}

}  // namespace

SdlScreen::SdlScreen() {
  bool wayland = DriverIs("wayland");
  ScaleSources sources;
  sources.gdk_scale = Environment("GDK_SCALE");
  sources.qt_scale_factor = Environment("QT_SCALE_FACTOR");
  sources.gdk_dpi_scale = Environment("GDK_DPI_SCALE");
  std::optional<int> output_scale;
  if (wayland) {
    output_scale = WaylandOutputScale();
    sources.output_scale = output_scale;
  } else {
    sources.resource_dpi = ResourceDpi();
  }
  float dpi = 0;
  if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0 && dpi > 0) sources.display_dpi = dpi;
  scale_ = ChooseScale(sources);
  // On Wayland the compositor counts in its own logical pixels and scales
  // the window's buffer by the output's factor itself.
  desktop_scale_ = wayland ? std::max(1.0, scale_ / output_scale.value_or(1)) : scale_;
  // The window managers' own word of the focus, which comes to an X11
  // window as a change of its properties.
  if (DriverIs("x11")) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  // Typed characters come as text events only while text input is on, which
  // not every video driver starts by itself.
  SDL_StartTextInput();
  cursors_[static_cast<int>(Cursor::Arrow)] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  cursors_[static_cast<int>(Cursor::Wait)] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  cursors_[static_cast<int>(Cursor::IBeam)] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
  wake_event_ = SDL_RegisterEvents(1);
}

SdlScreen::~SdlScreen() {
  for (auto& [id, window] : windows_) SDL_DestroyWindow(window);
  for (SDL_Cursor* cursor : cursors_)
    if (cursor != nullptr) SDL_FreeCursor(cursor);
  if (icon_ != nullptr) SDL_FreeSurface(icon_);
  SDL_Quit();
}

int SdlScreen::ToDesktop(int logical) const { return static_cast<int>(std::lround(logical * desktop_scale_)); }

int SdlScreen::FromDesktop(int desktop) const { return static_cast<int>(std::floor(desktop / desktop_scale_)); }

SDL_Window* SdlScreen::WindowOf(NativeId window) const {
  auto found = windows_.find(window);
  return found != windows_.end() ? found->second : nullptr;
}

NativeId SdlScreen::CreateWindow(const WindowSpec& spec) {
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* owner = WindowOf(spec.owner);
  if (owner != nullptr) flags |= SDL_WINDOW_SKIP_TASKBAR;
  const std::string title = text::Displayable(spec.title);
  SDL_Window* window = SDL_CreateWindow(title.c_str(), ToDesktop(spec.x), ToDesktop(spec.y),
                                        ToDesktop(std::max(spec.width, 1)), ToDesktop(std::max(spec.height, 1)), flags);
  if (window == nullptr) return 0;
  KeepSize(window);
  SetLegacyTitle(window, title.c_str());
  // Without a window manager nothing keeps an owned window above its owner;
  // with one, this makes it transient for the owner.
  if (owner != nullptr) SDL_SetWindowModalFor(window, owner);
  ClaimProgramPlacement(window);
  if (icon_ != nullptr) ShowIcon(window);
  NativeId id = SDL_GetWindowID(window);
  windows_[id] = window;
  if (owner != nullptr) owned_[id] = Owned{spec.owner};
  return id;
}

void SdlScreen::DestroyWindow(NativeId window) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  SDL_DestroyWindow(found->second);
  windows_.erase(found);
  owned_.erase(window);
}

void SdlScreen::ShowWindow(NativeId window, bool shown) {
  SDL_Window* w = WindowOf(window);
  if (w == nullptr) return;
  if (!shown) {
    SDL_HideWindow(w);
    return;
  }
  // From now on the owner's focus is the user's doing, not the desktop's
  // answer to a window that is new.
  if (auto found = owned_.find(window); found != owned_.end()) {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    found->second.owner_left = focus == nullptr || SDL_GetWindowID(focus) != found->second.owner;
  }
  SDL_ShowWindow(w);
  // Again once shown: a Wayland window takes its limits only from then on,
  // before its first frame.
  KeepSize(w);
}

void SdlScreen::MoveWindow(NativeId window, int x, int y, int width, int height) {
  SDL_Window* w = WindowOf(window);
  if (w == nullptr) return;
  SDL_SetWindowPosition(w, ToDesktop(x), ToDesktop(y));
  SDL_SetWindowSize(w, ToDesktop(std::max(width, 1)), ToDesktop(std::max(height, 1)));
  KeepSize(w);
  ClaimProgramPlacement(w);
}

void SdlScreen::SetTitle(NativeId window, std::string_view title) {
  SDL_Window* w = WindowOf(window);
  if (w == nullptr) return;
  const std::string shown = text::Displayable(title);
  SDL_SetWindowTitle(w, shown.c_str());
  SetLegacyTitle(w, shown.c_str());
}

void SdlScreen::Activate(NativeId window) {
  SDL_Window* w = WindowOf(window);
  if (w == nullptr) return;
  SDL_RaiseWindow(w);
  // Without a window manager nobody gives the focus back to an owner whose
  // owned window has closed.
  SDL_SetWindowInputFocus(w);
}

void SdlScreen::MakeModal(NativeId window) {
  SDL_Window* w = WindowOf(window);
  auto found = owned_.find(window);
  if (w == nullptr || (found != owned_.end() && found->second.modal)) return;
  MarkModalDialog(w);
  if (found != owned_.end()) found->second.modal = true;
}

void SdlScreen::BringBackModalOf(NativeId owner) {
  for (auto& [id, owned] : owned_) {
    SDL_Window* w = WindowOf(id);
    if (owned.owner != owner || !owned.modal || !owned.owner_left || w == nullptr ||
        !(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN))
      continue;
    // Asked to, a compositor may only mark the dialog as wanting attention
    // (sway's default, for its X clients too): shown anew, it is on top with
    // the focus on every desktop, as a new window is.
    owned.owner_left = false;
    SDL_HideWindow(w);
    SDL_ShowWindow(w);
    if (SDL_Window* o = WindowOf(owner)) SDL_SetWindowModalFor(w, o);
    KeepSize(w);
  }
}

void SdlScreen::SetProgramIcon(const std::vector<Frame>& sizes) {
  if (icon_ != nullptr) SDL_FreeSurface(icon_);
  icon_ = nullptr;
  icon_sizes_.clear();
  if (sizes.empty()) return;
  const Frame& icon = sizes.front();
  SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.pixels), icon.width, icon.height, 32,
                                                         icon.stride, SDL_PIXELFORMAT_ARGB8888);
  // Copies: the caller's pixels need not outlive the call.
  icon_ = view != nullptr ? SDL_DuplicateSurface(view) : nullptr;
  if (view != nullptr) SDL_FreeSurface(view);
  for (const Frame& size : sizes) {
    std::vector<uint32_t> words{uint32_t(size.width), uint32_t(size.height)};
    for (int y = 0; y < size.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(size.pixels + static_cast<ptrdiff_t>(y) * size.stride);
      words.insert(words.end(), row, row + size.width);
    }
    icon_sizes_.push_back(std::move(words));
  }
  if (icon_ == nullptr) return;
  for (auto& [id, w] : windows_) ShowIcon(w);
}

void SdlScreen::ShowIcon(SDL_Window* window) {
  SDL_SetWindowIcon(window, icon_);
  // SDL gives X11 the one size; every size, and the desktop picks.
  SetIconSizes(window, icon_sizes_);
}

void SdlScreen::Present(NativeId window, const Frame& frame) {
  SDL_Window* w = WindowOf(window);
  if (w == nullptr || frame.pixels == nullptr) return;
  if (flashing_ == window) flashing_ = 0;  // the new frame ends the flash
  SDL_Surface* target = SDL_GetWindowSurface(w);
  if (target == nullptr) return;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(frame.pixels), frame.width,
                                                           frame.height, 32, frame.stride, SDL_PIXELFORMAT_ARGB8888);
  if (source == nullptr) return;
  // The frame is opaque paint; blending would mix in the window's old pixels.
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  if (target->w == frame.width && target->h == frame.height) {
    SDL_BlitSurface(source, nullptr, target, nullptr);
  } else {
    // A compositor that scales by more than the display reports: nearest
    // neighbour keeps the edges sharp at whole multiples.
    SDL_BlitScaled(source, nullptr, target, nullptr);
  }
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(w);
}

void SdlScreen::WorkArea(int* x, int* y, int* width, int* height) const {
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  *x = FromDesktop(usable.x);
  *y = FromDesktop(usable.y);
  *width = FromDesktop(usable.w);
  *height = FromDesktop(usable.h);
}

void SdlScreen::SetCursor(Cursor cursor) {
  if (SDL_Cursor* c = cursors_[static_cast<int>(cursor)]) SDL_SetCursor(c);
}

void SdlScreen::SetCapture(NativeId window) { SDL_CaptureMouse(window != 0 ? SDL_TRUE : SDL_FALSE); }

void SdlScreen::Beep() {
  SDL_Window* focus = SDL_GetKeyboardFocus();
  SDL_Window* ringing = focus != nullptr && WindowOf(SDL_GetWindowID(focus)) != nullptr ? focus
                        : windows_.empty()                                              ? nullptr
                                                                                        : windows_.begin()->second;
  if (ringing != nullptr && RingBell(ringing)) return;
  // No bell sounds on Wayland: the window blinks instead, its colours
  // inverted for a moment.
  EndFlash();
  SDL_Window* w = SDL_GetKeyboardFocus();
  if (w == nullptr || WindowOf(SDL_GetWindowID(w)) == nullptr) return;
  SDL_Surface* surface = SDL_GetWindowSurface(w);
  if (surface == nullptr) return;
  Invert(surface);
  SDL_UpdateWindowSurface(w);
  flashing_ = SDL_GetWindowID(w);
  flash_end_ = SDL_GetTicks() + kFlashMs;
}

void SdlScreen::EndFlash() {
  SDL_Window* w = WindowOf(flashing_);
  flashing_ = 0;
  SDL_Surface* surface = w != nullptr ? SDL_GetWindowSurface(w) : nullptr;
  if (surface == nullptr) return;
  Invert(surface);
  SDL_UpdateWindowSurface(w);
}

void SdlScreen::SetClipboardText(std::string_view utf8) { SDL_SetClipboardText(std::string(utf8).c_str()); }

std::optional<std::string> SdlScreen::ClipboardText() { return HeldText(SDL_HasClipboardText, SDL_GetClipboardText); }

void SdlScreen::SetPrimarySelectionText(std::string_view utf8) {
  SDL_SetPrimarySelectionText(std::string(utf8).c_str());
}

std::optional<std::string> SdlScreen::PrimarySelectionText() {
  return HeldText(SDL_HasPrimarySelectionText, SDL_GetPrimarySelectionText);
}

bool SdlScreen::WaitForInput(int timeout_ms, std::vector<InputEvent>& out) {
  size_t before = out.size();
  Uint32 start = SDL_GetTicks();
  SDL_Event event;
  // Blocks on the display connection: an idle dialog costs no processor time.
  // Events that mean nothing here (a window moved) do not end the wait, nor
  // does the end of a flash.
  while (out.size() == before) {
    Uint32 now = SDL_GetTicks();
    int wait = -1;
    if (timeout_ms >= 0)
      wait = now - start >= static_cast<Uint32>(timeout_ms) ? 0 : static_cast<int>(start + timeout_ms - now);
    bool flash_wait = false;
    if (flashing_ != 0) {
      int left = SDL_TICKS_PASSED(now, flash_end_) ? 0 : static_cast<int>(flash_end_ - now);
      if (wait < 0 || left < wait) {
        wait = left;
        flash_wait = true;
      }
    }
    int got = wait < 0 ? SDL_WaitEvent(&event) : wait == 0 ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, wait);
    if (flashing_ != 0 && SDL_TICKS_PASSED(SDL_GetTicks(), flash_end_)) EndFlash();
    if (got && event.type == wake_event_) break;
    if (got) {
      Translate(event, out);
    } else if (!flash_wait) {
      break;
    }
  }
  while (SDL_PollEvent(&event)) Translate(event, out);
  return out.size() > before;
}

// SDL_PushEvent may be called from any thread, and it ends SDL's wait.
void SdlScreen::Wake() {
  if (wake_event_ == static_cast<Uint32>(-1)) return;
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

void SdlScreen::Translate(const SDL_Event& event, std::vector<InputEvent>& out) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window, out);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key, out);
      return;
    case SDL_TEXTINPUT:
      TranslateText(event.text, out);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
      TranslateMouse(event, out);
      return;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
      TranslateDrop(event.drop, out);
      return;
    case SDL_SYSWMEVENT:
      for (const auto& [id, owned] : owned_)
        if (owned.modal && owned.owner_left && MarkedFocused(WindowOf(owned.owner), *event.syswm.msg)) {
          BringBackModalOf(owned.owner);
          break;
        }
      return;
    default:
      return;
  }
}

void SdlScreen::TranslateWindowEvent(const SDL_WindowEvent& event, std::vector<InputEvent>& out) {
  InputEvent input;
  input.window = event.windowID;
  input.time_ms = event.timestamp;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      input.kind = InputEvent::Kind::CloseRequest;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      input.kind = InputEvent::Kind::Exposed;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      input.kind = InputEvent::Kind::FocusGained;
      // Most X11 window managers hand the focus on to the modal dialog
      // themselves; a compositor's X server (sway's Xwayland) does not.
      BringBackModalOf(event.windowID);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      input.kind = InputEvent::Kind::FocusLost;
      for (auto& [id, owned] : owned_)
        if (owned.owner == event.windowID) owned.owner_left = true;
      break;
    default:
      return;
  }
  out.push_back(std::move(input));
}

void SdlScreen::TranslateKey(const SDL_KeyboardEvent& event, std::vector<InputEvent>& out) {
  bool down = event.type == SDL_KEYDOWN;
  if (down) drop_shortcut_text_ = KeyTextIsShortcut(event.keysym.mod);
  unsigned vk = VirtualKeyOf(event.keysym.sym);
  if (vk == 0) return;
  InputEvent input;
  input.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  input.window = event.windowID;
  input.vk = vk;
  input.mods = ModifiersOf(event.keysym.mod);
  input.time_ms = event.timestamp;
  out.push_back(std::move(input));
}

void SdlScreen::TranslateText(const SDL_TextInputEvent& event, std::vector<InputEvent>& out) {
  // Alt+O or Ctrl+C arrive as the key and then once more as the letter typed;
  // the letter would land in the edit field beside the shortcut it triggered.
  if (drop_shortcut_text_) {
    drop_shortcut_text_ = false;
    return;
  }
  InputEvent input;
  input.window = event.windowID;
  input.time_ms = event.timestamp;
  input.mods = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
  input.kind = InputEvent::Kind::Text;
  input.text = event.text;
  out.push_back(std::move(input));
}

void SdlScreen::TranslateMouse(const SDL_Event& event, std::vector<InputEvent>& out) {
  InputEvent input;
  input.time_ms = event.common.timestamp;
  input.mods = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& button = event.button;
      switch (button.button) {
        case SDL_BUTTON_LEFT:
          input.button = 1;
          break;
        case SDL_BUTTON_MIDDLE:
          input.button = 2;
          break;
        case SDL_BUTTON_RIGHT:
          input.button = 3;
          break;
        default:
          return;
      }
      input.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
      input.window = button.windowID;
      input.clicks = button.clicks;
      input.x = FromDesktop(button.x);
      input.y = FromDesktop(button.y);
      break;
    }
    case SDL_MOUSEMOTION:
      input.kind = InputEvent::Kind::MouseMove;
      input.window = event.motion.windowID;
      input.x = FromDesktop(event.motion.x);
      input.y = FromDesktop(event.motion.y);
      break;
    case SDL_MOUSEWHEEL: {
      input.kind = InputEvent::Kind::MouseWheel;
      input.window = event.wheel.windowID;
      input.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (input.wheel == 0) return;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      input.x = FromDesktop(x);
      input.y = FromDesktop(y);
      break;
    }
    default:
      return;
  }
  if (WindowOf(input.window) == nullptr) return;
  out.push_back(std::move(input));
}

void SdlScreen::TranslateDrop(const SDL_DropEvent& event, std::vector<InputEvent>& out) {
  switch (event.type) {
    case SDL_DROPBEGIN:
      dropping_ = true;
      dropped_.clear();
      return;
    case SDL_DROPFILE:
      if (event.file != nullptr) dropped_.emplace_back(event.file);
      SDL_free(event.file);
      // A desktop that announces no whole drop brings its files one by one.
      if (dropping_) return;
      break;
    case SDL_DROPCOMPLETE:
      dropping_ = false;
      break;
    default:
      SDL_free(event.file);
      return;
  }
  SDL_Window* window = WindowOf(event.windowID);
  if (window != nullptr && !dropped_.empty()) {
    InputEvent input;
    input.kind = InputEvent::Kind::FileDropped;
    input.window = event.windowID;
    input.time_ms = event.timestamp;
    // Several files at once: the field can name only one, and which one
    // the user meant is not known.
    if (dropped_.size() == 1) input.text = std::move(dropped_.front());
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window, &left, &top);
    input.x = FromDesktop(x - left);
    input.y = FromDesktop(y - top);
    out.push_back(std::move(input));
  }
  dropped_.clear();
}

}  // namespace screen
