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

  // The colour of the dialog's pixel at (x, y) of its client area.
  uint32_t ColourAt(int x, int y) {
    screen::NativeId window = Screen().FindShownWindow("VelmarDialog");
    return Screen().PixelAt(window, x, y) & 0xFFFFFF;
  }

  // Where the control lies in the dialog.
  RECT PlaceOf(int id) {
    RECT dialog, control;
    GetWindowRect(dialog_, &dialog);
    GetWindowRect(GetDlgItem(dialog_, id), &control);
    return {control.left - dialog.left, control.top - dialog.top, control.right - dialog.left,
            control.bottom - dialog.top};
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

// What stands on the face is outlined all round in the palette's ink: the
// light side of a bevel is no line in the face's own colour, which would
// leave each field and button open at the bottom and the right, and the
// radio buttons' diamonds cut in half.
TEST_F(ContrastPicture, FieldsButtonsAndRadiosAreOutlinedAllRound) {
  const struct {
    Palette palette;
    uint32_t ink;
  } palettes[] = {{Palette::HighContrast, 0x000000}, {Palette::HighContrastInverse, 0xFFFFFF}};
  for (const auto& [palette, ink] : palettes) {
    SetPalette(palette);
    testsupport::PumpMessages();
    for (int id : {kFileNameField, kKeyField, IDOK, kHelpButton, IDCANCEL}) {
      SCOPED_TRACE(testing::Message() << "palette " << static_cast<int>(palette) << ", control " << id);
      const RECT r = PlaceOf(id);
      const int middle_x = (r.left + r.right) / 2, middle_y = (r.top + r.bottom) / 2;
      EXPECT_EQ(ColourAt(middle_x, r.top), ink) << "top";
      EXPECT_EQ(ColourAt(r.left, middle_y), ink) << "left";
      EXPECT_EQ(ColourAt(middle_x, r.bottom - 1), ink) << "bottom";
      EXPECT_EQ(ColourAt(r.right - 1, middle_y), ink) << "right";
    }
    // The diamond of the radio that is not checked: ink below its middle row too.
    const RECT radio = PlaceOf(kDeCryptButton);
    int ink_below = 0;
    for (int y = (radio.top + radio.bottom) / 2 + 1; y < radio.bottom; ++y)
      for (int x = radio.left; x < radio.left + 9; ++x) ink_below += ColourAt(x, y) == ink;
    EXPECT_GT(ink_below, 0) << "palette " << static_cast<int>(palette);
  }
}

}  // namespace
