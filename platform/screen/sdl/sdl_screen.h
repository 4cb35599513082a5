#pragma once
// The screen on a real desktop: one SDL window per top-level window, painted
// by blitting the window manager's frames into SDL's software window surface.
#include <SDL.h>

#include <array>
#include <map>

#include "platform/screen/screen.h"

namespace screen {

class SdlScreen : public Screen {
 public:
  // SDL's video subsystem must be up, on a real desktop driver.
  SdlScreen();
  ~SdlScreen() override;
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  NativeId CreateWindow(const WindowSpec& spec) override;
  void DestroyWindow(NativeId window) override;
  void ShowWindow(NativeId window, bool shown) override;
  void MoveWindow(NativeId window, int x, int y, int width, int height) override;
  void SetTitle(NativeId window, std::string_view title) override;
  void Activate(NativeId window) override;
  void MakeModal(NativeId window) override;
  void SetProgramIcon(const std::vector<Frame>& sizes) override;
  void ShowIcon(SDL_Window* window);
  void Present(NativeId window, const Frame& frame) override;

  double ScaleFactor() const override { return scale_; }
  void WorkArea(int* x, int* y, int* width, int* height) const override;

  void SetCursor(Cursor cursor) override;
  void SetCapture(NativeId window) override;
  void Beep() override;

  void SetClipboardText(std::string_view utf8) override;
  std::optional<std::string> ClipboardText() override;
  void SetPrimarySelectionText(std::string_view utf8) override;
  std::optional<std::string> PrimarySelectionText() override;

  bool WaitForInput(int timeout_ms, std::vector<InputEvent>& out) override;
  void Wake() override;

 private:
  SDL_Window* WindowOf(NativeId window) const;
  // Appends what the SDL event means to the window manager, if anything.
  void Translate(const SDL_Event& event, std::vector<InputEvent>& out);
  void TranslateWindowEvent(const SDL_WindowEvent& event, std::vector<InputEvent>& out);
  void TranslateKey(const SDL_KeyboardEvent& event, std::vector<InputEvent>& out);
  void TranslateText(const SDL_TextInputEvent& event, std::vector<InputEvent>& out);
  void TranslateMouse(const SDL_Event& event, std::vector<InputEvent>& out);
  void TranslateDrop(const SDL_DropEvent& event, std::vector<InputEvent>& out);
  void EndFlash();  // puts the flashed window's colours back
  // The compositor gave the focus to the owner of a modal dialog that had it.
  void BringBackModalOf(NativeId owner);

  struct Owned {
    NativeId owner = 0;
    bool modal = false;
    bool owner_left = false;  // the owner lost the focus while it was shown
  };

  std::map<NativeId, SDL_Window*> windows_;
  std::map<NativeId, Owned> owned_;  // the windows that have an owner
  std::array<SDL_Cursor*, 3> cursors_{};
  double scale_ = 1;
  // Desktop coordinates per logical pixel: the scale on X11, where SDL counts
  // device pixels; what the compositor leaves of it where it scales by the
  // output's whole factor itself (Wayland).
  double desktop_scale_ = 1;
  int ToDesktop(int logical) const;
  int FromDesktop(int desktop) const;
  bool drop_shortcut_text_ = false;
  SDL_Surface* icon_ = nullptr;
  std::vector<std::vector<uint32_t>> icon_sizes_;  // for X11: width, height, then the pixels of each size
  bool dropping_ = false;                          // between the start and the end of a drop
  std::vector<std::string> dropped_;
  NativeId flashing_ = 0;  // the window whose colours are inverted until flash_end_
  Uint32 flash_end_ = 0;
  Uint32 wake_event_ = 0;  // SDL's event queue is the one thing another thread may touch
};

}  // namespace screen
