// What the SDL screen makes of SDL's events and frames, on SDL's offscreen
// driver: no display is needed, and the events are pushed as SDL would
// deliver them from a desktop.
#include "platform/screen/sdl/sdl_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "platform/screen/sdl/key_map.h"
#include "platform/window/win_types.h"

namespace screen {
namespace {

using Kind = InputEvent::Kind;

TEST(KeyMap, AltIsTheLeftAltKeyAloneAndAltGrIsNeverAltOrCtrl) {
  // Modifiers is filled in the order shift, ctrl, alt, so left Alt with Shift reads {true, false,
  // true}. The row KMOD_LCTRL | KMOD_RALT is the telling one: a check of the Ctrl bit alone would
  // take AltGr for a shortcut and lose the character it types.
  struct Case {
    Uint16 sdl;
    Modifiers expected;
    bool shortcut_text;
  } cases[] = {
      {KMOD_NONE, {false, false, false}, false},
      {KMOD_LSHIFT, {true, false, false}, false},
      {KMOD_LALT, {false, false, true}, true},
      {KMOD_LALT | KMOD_LSHIFT, {true, false, true}, true},
      {KMOD_LCTRL, {false, true, false}, true},
      {KMOD_RCTRL, {false, true, false}, true},
      {KMOD_RALT, {false, false, false}, false},               // AltGr on the German layout
      {KMOD_MODE, {false, false, false}, false},               // AltGr as the mode switch
      {KMOD_LCTRL | KMOD_RALT, {false, false, false}, false},  // AltGr reported as Ctrl+Alt
      {KMOD_RALT | KMOD_LSHIFT, {true, false, false}, false},
  };
  for (const Case& c : cases) {
    // Puts the mask into any failure message as a decimal number; KMOD_LCTRL | KMOD_RALT shows as
    // 576.
    SCOPED_TRACE(c.sdl);
    Modifiers mods = ModifiersOf(c.sdl);
    EXPECT_EQ(mods.shift, c.expected.shift);
    EXPECT_EQ(mods.ctrl, c.expected.ctrl);
    EXPECT_EQ(mods.alt, c.expected.alt);
    EXPECT_EQ(KeyTextIsShortcut(c.sdl), c.shortcut_text);
  }
}

TEST(KeyMap, KeysBecomeVirtualKeysAndCharacterKeysStayText) {
  // A vk of 0 stands for "no virtual key". Letters change case on the way: SDLK_a is 'a' (0x61),
  // the virtual key is 'A' (0x41).
  struct Case {
    SDL_Keycode key;
    unsigned vk;
  } cases[] = {
      {SDLK_a, 'A'},
      {SDLK_z, 'Z'},
      {SDLK_0, '0'},
      {SDLK_9, '9'},
      {SDLK_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, VK_RETURN},
      {SDLK_TAB, VK_TAB},
      {SDLK_ESCAPE, VK_ESCAPE},
      {SDLK_BACKSPACE, VK_BACK},
      {SDLK_DELETE, VK_DELETE},
      {SDLK_HOME, VK_HOME},
      {SDLK_END, VK_END},
      {SDLK_LEFT, VK_LEFT},
      {SDLK_DOWN, VK_DOWN},
      {SDLK_LALT, VK_MENU},
      {SDLK_RSHIFT, VK_SHIFT},
      {SDLK_F4, VK_F4},
      {SDLK_RALT, 0},  // AltGr itself is no key of the dialog manager's
      {0xFC, 0},       // the German layout's "ü" key: its character comes as text
      {SDLK_F1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(VirtualKeyOf(c.key), c.vk);
  }
}

// Gives each test a fresh SdlScreen with one window. The Push helpers put events addressed to
// window_ on SDL's queue, where they stay until Deliver() has the screen translate them, so a test
// pushes first and delivers after.
class SdlScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL chooses its video driver while the video subsystem starts, so the hint has to come
    // first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    screen_ = std::make_unique<SdlScreen>();
    // The 40 by 30 size is also that of the frame in AFrameIsCopiedAsItIsWhateverItsAlpha, whose
    // last pixel is (39, 29).
    window_ = screen_->CreateWindow(WindowSpec{"Prüfung", 10, 10, 40, 30, 0});
    ASSERT_NE(window_, 0u);
    // The tests compare exact event counts, so the queue has to be emptied before they push
    // anything.
    std::vector<InputEvent> ignored;
    screen_->WaitForInput(0, ignored);  // what creating the window gave
  }
  void TearDown() override { screen_.reset(); }  // SDL_Quit: the next test starts SDL afresh

  // The timeout of 0 takes what is queued without waiting, and the vector is new on each call, so
  // it holds only events since the last delivery.
  std::vector<InputEvent> Deliver() {
    std::vector<InputEvent> events;
    screen_->WaitForInput(0, events);
    return events;
  }
  // The modifiers travel inside the event: SDL_PushEvent leaves SDL's own keyboard state as it
  // was, so no key stays held from one push to the next.
  void PushKey(SDL_Keycode key, Uint16 mods, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window_;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mods;
    SDL_PushEvent(&event);
  }
  // SDL's text field holds 32 bytes. At most 31 are copied, and the zeroed event supplies the
  // terminator; longer text would be cut, perhaps inside a character. "Grüße €" takes 11 bytes.
  void PushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window_;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
  }
  void PushDrop(const char* utf8_path, Uint32 type = SDL_DROPFILE) {
    SDL_Event event{};
    event.type = type;
    event.drop.windowID = window_;
    // The receiver of an SDL drop event owns the string and releases it with SDL_free, so it must
    // be a heap copy and not the caller's literal. Begin and complete events carry no name.
    event.drop.file = utf8_path != nullptr ? SDL_strdup(utf8_path) : nullptr;
    SDL_PushEvent(&event);
  }

  std::unique_ptr<SdlScreen> screen_;
  NativeId window_ = 0;
};

// Covers characters of two, three and four UTF-8 bytes, and expects two text events to stay two
// instead of being joined.
TEST_F(SdlScreenTest, TextArrivesAsTheDesktopTypedIt) {
  PushText("Grüße €");
  PushText("Ωł😀");
  std::vector<InputEvent> events = Deliver();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Kind::Text);
  EXPECT_EQ(events[0].text, "Grüße €");
  EXPECT_EQ(events[0].window, window_);
  EXPECT_EQ(events[1].kind, Kind::Text);
  EXPECT_EQ(events[1].text, "Ωł😀");
}

// Six events go in and four come out: the keys O, C and X, then the text "x". The texts after
// Alt+O and Ctrl+C are dropped, and the last pair shows that the dropping ends with the next
// unmodified key.
TEST_F(SdlScreenTest, TheLetterAfterAnAltOrCtrlShortcutIsNotTyped) {
  PushKey(SDLK_o, KMOD_LALT);
  PushText("o");
  PushKey(SDLK_c, KMOD_LCTRL);
  PushText("c");
  PushKey(SDLK_x, KMOD_NONE);
  PushText("x");
  std::vector<InputEvent> events = Deliver();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::KeyDown);
  EXPECT_EQ(events[0].vk, 'O');
  EXPECT_TRUE(events[0].mods.alt);
  EXPECT_EQ(events[1].vk, 'C');
  EXPECT_TRUE(events[1].mods.ctrl);
  EXPECT_EQ(events[2].vk, 'X');
  EXPECT_EQ(events[3].kind, Kind::Text);
  EXPECT_EQ(events[3].text, "x");
}

// The counterpart of the shortcut test: E is pressed with a modifier held, yet its text must
// survive. The press of AltGr maps to virtual key 0 and yields no event, so three pushes give two
// events.
TEST_F(SdlScreenTest, AltGrTypesItsCharacter) {
  PushKey(SDLK_RALT, KMOD_RALT);
  PushKey(SDLK_e, KMOD_RALT);
  PushText("€");
  std::vector<InputEvent> events = Deliver();
  ASSERT_EQ(events.size(), 2u) << "AltGr itself reports no key";
  EXPECT_EQ(events[0].vk, 'E');
  EXPECT_FALSE(events[0].mods.alt);
  EXPECT_FALSE(events[0].mods.ctrl);
  EXPECT_EQ(events[1].kind, Kind::Text);
  EXPECT_EQ(events[1].text, "€");
}

TEST_F(SdlScreenTest, ClicksCarryTheirButtonCountAndPlace) {
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.windowID = window_;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.clicks = 2;
  event.button.x = 12;
  event.button.y = 7;
  // SDL_PushEvent copies the event, so the same struct can be altered and pushed again.
  SDL_PushEvent(&event);
  event.button.windowID = window_ + 100;  // a window that is not ours
  SDL_PushEvent(&event);
  // Back to our window, so that the button alone is the reason for this click to be ignored.
  event.button.windowID = window_;
  event.button.button = SDL_BUTTON_X1;  // no such button here
  SDL_PushEvent(&event);
  std::vector<InputEvent> events = Deliver();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::MouseDown);
  EXPECT_EQ(events[0].button, 1);
  EXPECT_EQ(events[0].clicks, 2);
  EXPECT_EQ(events[0].x, 12);
  EXPECT_EQ(events[0].y, 7);
}

// The drops come without begin and complete events around them, and each then counts as a drop of
// its own, in order. The third name holds a lone 0xFC byte, so a check or conversion of the
// encoding on the way would show.
TEST_F(SdlScreenTest, ADroppedFileArrivesWithItsPathsBytesUnchanged) {
  const char* const paths[] = {"/home/benutzer/Schlüssel.txt", "/home/benutzer/Ωłódź😀.txt",
                               "/home/benutzer/latin1-\xFC.txt"};  // not UTF-8
  for (const char* path : paths) PushDrop(path);
  std::vector<InputEvent> events = Deliver();
  ASSERT_EQ(events.size(), 3u);
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, Kind::FileDropped);
    EXPECT_EQ(events[i].text, paths[i]);
  }
}

TEST_F(SdlScreenTest, OneDropOfSeveralFilesArrivesAsOneDropNamingNone) {
  struct Case {
    std::vector<const char*> files;
    std::string expected;
  } cases[] = {
      {{"/srv/a.txt"}, "/srv/a.txt"},
      {{"/srv/a.txt", "/srv/b.txt"}, ""},
      {{"/srv/a.txt", "/srv/b.txt", "/srv/c.txt"}, ""},
  };
  // The cases run one after another on the same screen, so a name or count left over from one drop
  // would spoil the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.size());
    PushDrop(nullptr, SDL_DROPBEGIN);
    for (const char* file : c.files) PushDrop(file);
    PushDrop(nullptr, SDL_DROPCOMPLETE);
    std::vector<InputEvent> events = Deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::FileDropped);
    EXPECT_EQ(events[0].text, c.expected);
  }
  // A drop of text only brings no file.
  PushDrop(nullptr, SDL_DROPBEGIN);
  PushDrop("some words", SDL_DROPTEXT);
  PushDrop(nullptr, SDL_DROPCOMPLETE);
  EXPECT_TRUE(Deliver().empty());
}

// The general type only says that it is a window event; the kind of it sits in event.window.event,
// so both must be set.
TEST_F(SdlScreenTest, TheCloseButtonAsksToClose) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window_;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&event);
  std::vector<InputEvent> events = Deliver();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::CloseRequest);
}

TEST_F(SdlScreenTest, AFrameIsCopiedAsItIsWhateverItsAlpha) {
  // A fresh cairo surface is transparent black; painted pixels are opaque.
  std::vector<uint32_t> pixels(40 * 30, 0x00C81428);
  // One pixel differs in colour and alpha from the rest, and no two channels of either colour are
  // equal, so swapped channels would show too.
  pixels[0] = 0xFF102030;
  screen_->Present(window_, Frame{reinterpret_cast<const uint8_t*>(pixels.data()), 40, 30, 40 * 4});
  SDL_Surface* shown = SDL_GetWindowSurface(SDL_GetWindowFromID(window_));
  ASSERT_NE(shown, nullptr);
  // Goes by the surface's own pitch and format, which need not match the frame's, and brings the
  // pixel to 0xRRGGBB. It takes four bytes per pixel for granted.
  auto rgb_at = [&](int x, int y) {
    Uint32 raw;
    std::memcpy(&raw, static_cast<uint8_t*>(shown->pixels) + y * shown->pitch + x * 4, 4);
    Uint8 r, g, b;
    SDL_GetRGB(raw, shown->format, &r, &g, &b);
    return (r << 16) | (g << 8) | b;
  };
  EXPECT_EQ(rgb_at(0, 0), 0x102030);
  // The last pixel starts at byte 29 * 160 + 39 * 4 = 4796 of the 4800, so a wrong stride or a
  // short copy shows here as well.
  EXPECT_EQ(rgb_at(39, 29), 0xC81428) << "a transparent pixel was blended, not copied";
}

TEST_F(SdlScreenTest, WaitingWithNothingToComeTakesItsTimeAndNoMore) {
  std::vector<InputEvent> events;
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(screen_->WaitForInput(60, events));
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  // The 5 ms below the requested 60 allow for timer rounding, and the cast cuts off fractions; the
  // wide upper bound leaves room for a busy machine.
  EXPECT_GE(waited.count(), 55);
  EXPECT_LT(waited.count(), 500);
  EXPECT_TRUE(events.empty());
}

// The first calls pass by merely returning. After the destroy calls window_ still holds the old
// number, which lets PushDrop address a window that no longer exists.
TEST_F(SdlScreenTest, UnknownWindowsAreIgnored) {
  screen_->ShowWindow(9999, true);
  screen_->MoveWindow(9999, 0, 0, 10, 10);
  screen_->Present(9999, Frame{});
  screen_->DestroyWindow(window_);
  screen_->DestroyWindow(window_);  // twice is harmless
  PushDrop("/srv/daten.txt");
  EXPECT_TRUE(Deliver().empty()) << "a drop on a window that is gone";
}

}  // namespace
}  // namespace screen
