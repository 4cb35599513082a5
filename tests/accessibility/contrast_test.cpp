// The desktop's high-contrast setting: how its names and settings are read,
// and the dialog's face painted plain in black and white.
#include <gtest/gtest.h>

#include <set>

#include "platform/accessibility/desktop_contrast.h"
#include "platform/kernel/library.h"
#include "resources/program_resources.h"
#include "tests/support/desktop.h"

namespace {

using accessibility::ContrastSettings;
using accessibility::PaletteOfSettings;
using accessibility::PaletteOfTheme;

TEST(DesktopContrast, ThemesByTheirNames) {
  struct Case {
    const char* theme;
    std::optional<Palette> palette;
  };
  const Case cases[] = {
      {"HighContrast", Palette::HighContrast},
      {"highcontrast", Palette::HighContrast},
      {"HighContrastInverse", Palette::HighContrastInverse},
      {"HighContrast:dark", Palette::HighContrastInverse},
      {"Adwaita", std::nullopt},
      {"Adwaita:dark", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PaletteOfTheme(c.theme), c.palette) << c.theme;
}

TEST(DesktopContrast, SettingsTogether) {
  struct Case {
    ContrastSettings settings;
    Palette palette;
  };
  const Case cases[] = {
      {{}, Palette::Standard},
      {{1u, std::nullopt, std::nullopt}, Palette::HighContrast},
      {{0u, false, "Adwaita"}, Palette::Standard},
      {{std::nullopt, true, "Adwaita"}, Palette::HighContrast},
      {{std::nullopt, std::nullopt, "HighContrastInverse"}, Palette::HighContrastInverse},
      // The theme's own light or dark wins over the bare switch.
      {{1u, true, "HighContrastInverse"}, Palette::HighContrastInverse},
  };
  for (const Case& c : cases) EXPECT_EQ(PaletteOfSettings(c.settings), c.palette);
}

class ContrastPicture : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    controls_ = LoadLibrary("BWCC.DLL");
    ASSERT_GE(reinterpret_cast<uintptr_t>(controls_), kLibraryHandleMin);
    HINSTANCE module = RegisterModuleResources(&ProgramResources());
    dialog_ = CreateDialog(module, MAKEINTRESOURCE(kMainDialogId), nullptr,
                           [](HWND, UINT message, WPARAM, LPARAM) -> BOOL { return message == WM_INITDIALOG; });
    ShowWindow(dialog_, SW_SHOWNORMAL);
    testsupport::PumpMessages();
  }
  void TearDown() override {
    SetPalette(Palette::Standard);
    FreeLibrary(controls_);
  }

  // The colours of a strip of the dialog's face below its buttons, where nothing stands.
  std::set<uint32_t> FaceColours() {
    testsupport::PumpMessages();
    screen::NativeId window = Screen().FindShownWindow("VelmarDialog");
    const screen::HeadlessScreen::WindowState* state = Screen().Window(window);
    std::set<uint32_t> colours;
    for (int y = state->frame_height - 5; y < state->frame_height - 2; ++y)
      for (int x = 4; x < 40; ++x) colours.insert(Screen().PixelAt(window, x, y) & 0xFFFFFF);
    return colours;
  }

  HINSTANCE controls_ = nullptr;
  HWND dialog_ = nullptr;
};

TEST_F(ContrastPicture, TheTexturedFaceBecomesPlainAndEveryWindowIsPaintedAnew) {
  EXPECT_GT(FaceColours().size(), 1u) << "the standard face is textured";
  SetPalette(Palette::HighContrast);
  EXPECT_EQ(FaceColours(), (std::set<uint32_t>{0xFFFFFF}));
  SetPalette(Palette::HighContrastInverse);
  EXPECT_EQ(FaceColours(), (std::set<uint32_t>{0x000000}));
  EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), RGB(255, 255, 255));
}

}  // namespace
