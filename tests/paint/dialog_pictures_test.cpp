// Pictures of the program's three dialogs, drawn on the headless screen with
// the custom controls loaded, written as PNGs beside the test, and checked for
// what a user sees: controls where their dialog units put them, their texts,
// the hidden group box absent, the focus and the default button visible.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/kernel/library.h"
#include "platform/window/paint.h"
#include "resources/program_resources.h"
#include "tests/paint/picture.h"
#include "tests/support/desktop.h"

namespace painttest {
namespace {

using testsupport::PumpMessages;

BOOL PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

int MulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }

// Position and size are converted each on its own, as the old platform did.
RECT FromDialogUnits(int x, int y, int cx, int cy, SIZE base) {
  int left = MulDiv(x, base.cx, 4), top = MulDiv(y, base.cy, 8);
  return RECT{left, top, left + MulDiv(cx, base.cx, 4), top + MulDiv(cy, base.cy, 8)};
}

// A colour as the pictures hold it, 0xRRGGBB.
uint32_t PictureColour(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The height of a list's rows: its font's.
int ListRowHeight(HWND list) {
  HDC dc = GetDC(list);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(list, dc);
  return tm.tmHeight;
}

struct Placed {
  int id;
  int x, y, cx, cy;  // dialog units
};

class DialogPictureTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    controls_ = LoadLibrary("BWCC.DLL");
    ASSERT_GE(reinterpret_cast<uintptr_t>(controls_), kLibraryHandleMin) << "BWCC.DLL did not load";
    module_ = RegisterModuleResources(&ProgramResources());
  }
  void TearDown() override {
    // The controls' window procedures live in the library: windows go first.
    ResetWindowManager();
    FreeLibrary(controls_);
  }

  HWND Open(WORD id, int scale = 1) {
    Screen().SetScaleFactor(scale);
    scale_ = scale;
    HWND dialog = CreateDialog(module_, MAKEINTRESOURCE(id), nullptr, PlainDialog);
    EXPECT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOWNORMAL);
    PumpMessages();
    dialog_ = dialog;
    return dialog;
  }

  Picture Take(const char* png_name) {
    PumpMessages();
    char caption[100];
    GetWindowText(dialog_, caption, sizeof caption);
    screen::NativeId window = Screen().FindShownWindow(caption);
    EXPECT_TRUE(Screen().WritePng(window, std::string(ARTEFACT_DIR) + "/" + png_name));
    return Picture::Of(Screen(), window, scale_);
  }

  RECT ControlRect(HWND control) const {
    RECT r;
    GetWindowRect(control, &r);
    POINT origin{r.left, r.top};
    ScreenToClient(dialog_, &origin);
    return RECT{origin.x, origin.y, origin.x + r.right - r.left, origin.y + r.bottom - r.top};
  }
  RECT ControlRect(int id) const { return ControlRect(GetDlgItem(dialog_, id)); }

  void ExpectPlaced(std::span<const Placed> controls, SIZE base) const {
    for (const Placed& c : controls) {
      SCOPED_TRACE(c.id);
      RECT expected = FromDialogUnits(c.x, c.y, c.cx, c.cy, base);
      RECT actual = ControlRect(c.id);
      EXPECT_EQ(actual.left, expected.left);
      EXPECT_EQ(actual.top, expected.top);
      EXPECT_EQ(actual.right, expected.right);
      EXPECT_EQ(actual.bottom, expected.bottom);
    }
  }

  // The children in template order, whatever their id.
  std::vector<HWND> Children() const {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
      children.push_back(child);
    return children;
  }

  HINSTANCE controls_ = nullptr;
  HINSTANCE module_ = nullptr;
  HWND dialog_ = nullptr;
  int scale_ = 1;
};

// ---- The main dialog

constexpr Placed kMainControls[] = {
    {102, 56, 12, 102, 12}, {103, 56, 32, 102, 12}, {1, 15, 90, 32, 20},  {998, 69, 90, 32, 20},
    {2, 123, 90, 32, 20},   {104, 7, 56, 49, 10},   {105, 7, 66, 49, 10}, {106, 1, 82, 166, 2},
};
constexpr SIZE kSystemBase{8, 16};

// The outer pixels of a button, where the default frame and the bevel are.
std::vector<uint32_t> Rim(const Picture& picture, const RECT& r) {
  std::vector<uint32_t> rim;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (x < r.left + 2 || x >= r.right - 2 || y < r.top + 2 || y >= r.bottom - 2)
        rim.push_back(picture.AtLogical(x, y));
  return rim;
}

TEST_F(DialogPictureTest, MainDialogControlsSitWhereTheirDialogUnitsPutThem) {
  HWND dialog = Open(kMainDialogId);
  Picture picture = Take("main-dialog.png");
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 334);
  EXPECT_EQ(client.bottom, 234);
  EXPECT_EQ(picture.width, 334);
  EXPECT_EQ(picture.height, 234);
  ExpectPlaced(kMainControls, kSystemBase);
}

TEST_F(DialogPictureTest, MainDialogShowsItsTextsAndIcon) {
  Open(kMainDialogId);
  CheckRadioButton(dialog_, 104, 105, 104);
  Picture picture = Take("main-dialog-crypt.png");
  for (HWND child : Children()) {
    char text[100];
    GetWindowText(child, text, sizeof text);
    if (!IsWindowVisible(child) || text[0] == '\0' || text[0] == '#') continue;
    SCOPED_TRACE(text);
    EXPECT_GT(picture.DarkPixels(ControlRect(child)), 20) << "no text drawn";
  }
  // The key box icon: its palette colours, in its control.
  RECT icon = FromDialogUnits(141, 57, 15, 19, kSystemBase);
  int palette_colours = 0;
  for (int index : {1, 3, 4, 9, 11, 12, 14}) {
    uint32_t rgb = PictureColour(StandardPaletteColor(index));
    bool found = false;
    for (int y = icon.top; y < icon.bottom && !found; ++y)
      for (int x = icon.left; x < icon.right && !found; ++x) found = picture.AtLogical(x, y) == rgb;
    palette_colours += found;
  }
  EXPECT_GE(palette_colours, 2) << "the icon's colours are missing";
}

TEST_F(DialogPictureTest, HiddenGroupBoxLeavesNoTrace) {
  Open(kMainDialogId);
  Picture hidden = Take("main-dialog.png");
  HWND group_box = nullptr;
  for (HWND child : Children())
    if ((GetWindowLong(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX && !IsWindowVisible(child)) group_box = child;
  ASSERT_NE(group_box, nullptr) << "the template's hidden group box";
  // Shown, it would draw its frame: proof that the picture would tell.
  ShowWindow(group_box, SW_SHOW);
  Picture shown = Take("main-dialog-group-box-shown.png");
  RECT drawn = shown.DifferenceFrom(hidden);
  EXPECT_GT(drawn.right, drawn.left) << "showing the group box changed nothing";
  EXPECT_TRUE(Inside(drawn, ControlRect(group_box)));
  ShowWindow(group_box, SW_HIDE);
  Picture hidden_again = Take("main-dialog.png");
  RECT left_over = hidden_again.DifferenceFrom(hidden);
  EXPECT_EQ(left_over.right, left_over.left) << "the group box left pixels behind";
}

TEST_F(DialogPictureTest, OkIsTheDefaultWhileTheFocusIsInAField) {
  Open(kMainDialogId);
  ASSERT_EQ(GetFocus(), GetDlgItem(dialog_, 102));
  Picture picture = Take("main-dialog.png");
  // All three carry the default style; only "&Ok" looks it.
  EXPECT_NE(Rim(picture, ControlRect(IDOK)), Rim(picture, ControlRect(IDCANCEL)));
  EXPECT_EQ(Rim(picture, ControlRect(998)), Rim(picture, ControlRect(IDCANCEL)));
}

TEST_F(DialogPictureTest, AFocusedButtonShowsTheFocusAndTakesTheDefaultLook) {
  Open(kMainDialogId);
  Picture field_focused = Take("main-dialog.png");
  SetFocus(GetDlgItem(dialog_, 998));
  Picture button_focused = Take("main-dialog-help-focused.png");
  EXPECT_EQ(Rim(button_focused, ControlRect(998)), Rim(field_focused, ControlRect(IDOK)));
  EXPECT_EQ(Rim(button_focused, ControlRect(IDOK)), Rim(field_focused, ControlRect(IDCANCEL)));
  // Inside its rim the focus shows too, as a dotted frame.
  RECT help_inside = InsetRect(ControlRect(998), 2);
  RECT changed = button_focused.DifferenceFrom(field_focused);
  ASSERT_GT(changed.right, changed.left);
  bool inside_changed = false;
  for (int y = help_inside.top; y < help_inside.bottom && !inside_changed; ++y)
    for (int x = help_inside.left; x < help_inside.right && !inside_changed; ++x)
      inside_changed = button_focused.AtLogical(x, y) != field_focused.AtLogical(x, y);
  EXPECT_TRUE(inside_changed) << "no focus frame inside the button";
  // Nothing changed beyond the two buttons and the field that lost its caret.
  RECT allowed = Union(Union(ControlRect(998), ControlRect(IDOK)), ControlRect(102));
  EXPECT_TRUE(Inside(changed, allowed));
}

// The dotted frame of a focused button keeps a pixel of face between itself
// and every pixel of the button's text and glyph.
TEST_F(DialogPictureTest, TheFocusFrameOfEachButtonClearsItsLetters) {
  Open(kMainDialogId);
  Picture before = Take("main-dialog.png");
  uint32_t face = PictureColour(GetSysColor(COLOR_BTNFACE));
  for (int id : {IDOK, static_cast<int>(kHelpButton), IDCANCEL}) {
    SCOPED_TRACE(id);
    SetFocus(GetDlgItem(dialog_, id));
    Picture after = Take(("main-dialog-focus-" + std::to_string(id) + ".png").c_str());
    RECT inner = InsetRect(ControlRect(id), 3);
    int frame = 0, touching = 0;
    for (int y = inner.top; y < inner.bottom; ++y)
      for (int x = inner.left; x < inner.right; ++x) {
        if (after.AtLogical(x, y) == before.AtLogical(x, y)) continue;  // not the frame
        ++frame;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            bool inside = nx >= inner.left && nx < inner.right && ny >= inner.top && ny < inner.bottom;
            if (inside && before.AtLogical(nx, ny) != face) ++touching;
          }
      }
    EXPECT_GT(frame, 20) << "no focus frame";
    EXPECT_EQ(touching, 0) << "the focus frame touches the button's content";
  }
}

TEST_F(DialogPictureTest, CheckingARadioButtonRedrawsOnlyTheGroup) {
  Open(kMainDialogId);
  CheckRadioButton(dialog_, 104, 105, 104);
  Picture crypt = Take("main-dialog-crypt.png");
  CheckRadioButton(dialog_, 104, 105, 105);
  Picture decrypt = Take("main-dialog-decrypt.png");
  RECT changed = decrypt.DifferenceFrom(crypt);
  EXPECT_GT(changed.right, changed.left);
  EXPECT_TRUE(Inside(changed, Union(ControlRect(104), ControlRect(105))));
}

TEST_F(DialogPictureTest, AtTwiceTheScaleEverythingIsTwiceAsLargeAndCrisp) {
  Open(kMainDialogId, 2);
  Picture picture = Take("main-dialog-x2.png");
  EXPECT_EQ(picture.width, 668);
  EXPECT_EQ(picture.height, 468);
  RECT field = ControlRect(102);
  EXPECT_EQ(field.left, 112) << "logical positions do not change with the scale";
  // The field's frame: every logical pixel a solid 2 x 2 block.
  for (int x = field.left; x < field.right; ++x) {
    for (int y : {field.top, field.top + 1, field.bottom - 1}) {
      uint32_t p = picture.At(2 * x, 2 * y);
      EXPECT_EQ(picture.At(2 * x + 1, 2 * y), p);
      EXPECT_EQ(picture.At(2 * x, 2 * y + 1), p);
      EXPECT_EQ(picture.At(2 * x + 1, 2 * y + 1), p);
    }
  }
}

// ---- The information dialog

TEST_F(DialogPictureTest, InformationTextsFitTheirLinesAndAreDrawn) {
  Open(kInformationDialogId);
  Picture picture = Take("information-dialog.png");
  RECT client;
  GetClientRect(dialog_, &client);
  EXPECT_EQ(client.right, 358);
  EXPECT_EQ(client.bottom, 292);
  int texts = 0;
  for (HWND child : Children()) {
    char text[100];
    GetWindowText(child, text, sizeof text);
    char class_name[20];
    GetClassName(child, class_name, sizeof class_name);
    if (std::string(class_name) != "STATIC") continue;
    SCOPED_TRACE(text);
    ++texts;
    RECT r = ControlRect(child);
    EXPECT_EQ(r.left, 16);
    EXPECT_EQ(r.right - r.left, 328);
    HDC dc = GetDC(child);
    SIZE extent;
    GetTextExtentPoint(dc, text, -1, &extent);
    ReleaseDC(child, dc);
    EXPECT_LE(extent.cx, r.right - r.left) << "the line would be cut";
    EXPECT_GT(picture.DarkPixels(r), 40);
  }
  EXPECT_EQ(texts, 5);
  // Between the fourth line and the last the dialog is empty.
  EXPECT_EQ(picture.DarkPixels(FromDialogUnits(8, 48, 164, 22, kSystemBase)), 0);
  RECT ok = ControlRect(IDOK);
  EXPECT_EQ(ok.left, 280);
  EXPECT_EQ(ok.top, 222);
  EXPECT_GT(picture.DarkPixels(ok), 20);
}

// ---- The file-selection dialog, in its own smaller font

TEST_F(DialogPictureTest, FileDialogLaysOutInItsOwnFont) {
  Open(kFileDialogId);
  SIZE base = GetFontBaseUnits(CreateDialogFont("Helv", 8));
  ASSERT_LT(base.cy, kSystemBase.cy);
  Take("file-dialog-empty.png");
  RECT client;
  GetClientRect(dialog_, &client);
  EXPECT_EQ(client.right, MulDiv(202, base.cx, 4));
  EXPECT_EQ(client.bottom, MulDiv(130, base.cy, 8));
  const Placed controls[] = {
      {4095, 43, 4, 154, 12}, {4094, 46, 19, 151, 11}, {1, 147, 83, 50, 14}, {2, 147, 109, 50, 14}};
  ExpectPlaced(controls, base);
  // The lists where their dialog units put them, no taller than their whole
  // rows: a row shorter than the rest is left off.
  const Placed lists[] = {{4093, 6, 44, 64, 82}, {4092, 76, 44, 64, 82}};
  for (const Placed& c : lists) {
    SCOPED_TRACE(c.id);
    const RECT placed = FromDialogUnits(c.x, c.y, c.cx, c.cy, base);
    const RECT actual = ControlRect(c.id);
    EXPECT_EQ(actual.left, placed.left);
    EXPECT_EQ(actual.top, placed.top);
    EXPECT_EQ(actual.right, placed.right);
    const int row = ListRowHeight(GetDlgItem(dialog_, c.id));
    EXPECT_EQ(actual.bottom, placed.top + 4 + (placed.bottom - placed.top - 4) / row * row);
  }
}

// As the old platform's lists are, the file list is as tall as its whole
// rows: the bottom row is drawn whole, as the rows above it are, and nothing
// of a further row shows beneath it.
TEST_F(DialogPictureTest, TheFileListShowsWholeRowsOnly) {
  Open(kFileDialogId);
  HWND files = GetDlgItem(dialog_, 4093);
  for (int i = 0; i < 30; ++i) SendMessage(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("brief.txt"));
  Picture picture = Take("file-dialog-whole-rows.png");
  const RECT list = ControlRect(files);
  const int row = ListRowHeight(files);
  // Inside the border, left of the scroll bar.
  const RECT rows{list.left + 2, list.top + 2, list.right - 2 - 16, list.bottom - 2};
  const int whole = (rows.bottom - rows.top) / row;
  ASSERT_GT(whole, 5);
  auto band = [&](int index) {
    std::vector<uint32_t> pixels;
    for (int y = rows.top + index * row; y < rows.top + (index + 1) * row; ++y)
      for (int x = rows.left; x < rows.right; ++x) pixels.push_back(picture.AtLogical(x, y));
    return pixels;
  };
  EXPECT_EQ(band(whole - 1), band(0)) << "the bottom row is not drawn whole";
  EXPECT_EQ(picture.DarkPixels(RECT{rows.left, rows.top + whole * row, rows.right, rows.bottom}), 0)
      << "part of a row shows at the bottom";
}

TEST_F(DialogPictureTest, FileListShowsItsItemsAndTheSelection) {
  Open(kFileDialogId);
  HWND files = GetDlgItem(dialog_, 4093);
  for (int i = 0; i < 30; ++i) {
    std::string name = "datei" + std::to_string(100 + i) + ".txt";
    SendMessage(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  SendMessage(files, LB_SETCURSEL, 2, 0);
  SendDlgItemMessage(dialog_, 4092, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
  SetDlgItemText(dialog_, 4094, "/home/benutzer/Schlüssel");
  Picture picture = Take("file-dialog.png");

  RECT list = ControlRect(files);
  uint32_t navy = PictureColour(GetSysColor(COLOR_HIGHLIGHT));
  int top = list.bottom, bottom = list.top;
  for (int y = list.top; y < list.bottom; ++y) {
    for (int x = list.left; x < list.right; ++x) {
      if (picture.AtLogical(x, y) != navy) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  ASSERT_LT(top, bottom) << "no selection drawn";
  HDC dc = GetDC(files);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(files, dc);
  // One row high, the third row: two rows of items above it.
  EXPECT_NEAR(bottom - top, tm.tmHeight, 2);
  EXPECT_NEAR(top - list.top, 2 * tm.tmHeight, 4);
  EXPECT_GT(picture.DarkPixels(RECT{list.left, list.top, list.right, top}), 40) << "the rows above";
  EXPECT_GT(picture.DarkPixels(ControlRect(4094)), 40) << "the directory";
}

TEST_F(DialogPictureTest, FileDialogLabelsUnderlineTheirMnemonics) {
  Open(kFileDialogId);
  Picture picture = Take("file-dialog-empty.png");
  HDC dc = GetDC(dialog_);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SIZE before, letter;
  GetTextExtentPoint(dc, "Datei", -1, &before);
  GetTextExtentPoint(dc, "n", -1, &letter);
  ReleaseDC(dialog_, dc);
  SIZE base = GetFontBaseUnits(CreateDialogFont("Helv", 8));
  RECT name_label = FromDialogUnits(6, 5, 36, 10, base);
  RECT directory_label = FromDialogUnits(6, 19, 40, 11, base);
  int row = tm.tmAscent + 1;
  // Under the "n" of "Datei&name:", and nowhere under "Verzeichnis:".
  RECT under_n{name_label.left + before.cx, name_label.top + row, name_label.left + before.cx + letter.cx,
               name_label.top + row + 1};
  EXPECT_GE(picture.DarkPixels(under_n), letter.cx - 1);
  EXPECT_EQ(picture.DarkPixels(RECT{directory_label.left, directory_label.top + row, directory_label.right,
                                    directory_label.top + row + 1}),
            0);
}

// The labels' texts fit their rectangles, as on the old platform, so that a
// label's ink ends clear of the field beside it: the rightmost ink of each
// label row lies left of the gap before the field, and a long directory
// ends in its last component behind "…" instead of running out of its line.
TEST_F(DialogPictureTest, FileDialogLabelsStayClearOfTheirFields) {
  Open(kFileDialogId);
  // The class library's file dialog shows its directory so.
  HWND directory = GetDlgItem(dialog_, 4094);
  SetWindowLong(directory, GWL_STYLE, GetWindowLong(directory, GWL_STYLE) | SS_PATHELLIPSIS);
  SetDlgItemText(dialog_, 4094, "/home/benutzer/Dokumente/Steuererkl\xC3\xA4rungen/Belege/Quittungen-2026");
  Picture picture = Take("file-dialog-labels.png");
  SIZE base = GetFontBaseUnits(CreateDialogFont("Helv", 8));
  struct Label {
    const char* text;
    RECT rect;
    int field;
  } labels[] = {
      {"Dateiname:", FromDialogUnits(6, 5, 36, 10, base), 4095},
      {"Verzeichnis:", FromDialogUnits(6, 19, 40, 11, base), 4094},
  };
  for (const Label& label : labels) {
    SCOPED_TRACE(label.text);
    RECT field = ControlRect(label.field);
    int rightmost = -1;
    for (int y = label.rect.top; y < label.rect.bottom; ++y)
      for (int x = label.rect.left; x < field.left; ++x)
        if (picture.DarkPixels(RECT{x, y, x + 1, y + 1}) > 0) rightmost = std::max(rightmost, x);
    ASSERT_GE(rightmost, 0) << "no label drawn";
    EXPECT_LT(rightmost, label.rect.right - 1) << "the label's text runs to the edge of its rectangle";
  }
  // The directory: its start, "…" and its last component, all on its line.
  RECT path = ControlRect(4094);
  EXPECT_GT(picture.DarkPixels(RECT{path.right - 20, path.top, path.right, path.bottom}), 0)
      << "the last component is shown at the right";
}

TEST_F(DialogPictureTest, AListWithNothingSelectedShowsTheFocusOnItsFirstRow) {
  Open(kFileDialogId);
  HWND files = GetDlgItem(dialog_, 4093);
  for (const char* name : {"brief.txt", "notizen.txt"})
    SendMessage(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  RECT list = ControlRect(files);
  HDC dc = GetDC(files);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(files, dc);
  RECT first_row{list.left + 2, list.top + 2, list.right - 2, list.top + 2 + tm.tmHeight};
  Picture unfocused = Take("file-dialog-list-unfocused.png");
  int before = unfocused.DarkPixels(first_row);
  SetFocus(files);
  Picture focused = Take("file-dialog-list-focused.png");
  EXPECT_EQ(SendMessage(files, LB_GETCURSEL, 0, 0), LB_ERR) << "the focus selects nothing";
  EXPECT_GT(focused.DarkPixels(first_row), before + tm.tmHeight) << "no focus ring on the first row";
}

}  // namespace
}  // namespace painttest
