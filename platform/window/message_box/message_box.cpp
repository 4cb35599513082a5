// The message box: a modal dialog built in code, sized to its text, centred
// on its owner.
#include <algorithm>
#include <vector>

#include "platform/window/core/registry.h"
#include "platform/window/dialog/dialog_internal.h"
#include "platform/window/dialog/dialog_units.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

struct Button {
  LPCSTR text;
  int id;
};

std::vector<Button> ButtonsFor(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{"OK", IDOK}, {"Abbrechen", IDCANCEL}};
    case MB_YESNO:
      return {{"&Ja", IDYES}, {"&Nein", IDNO}};
    default:
      return {{"OK", IDOK}};
  }
}

LPCSTR IconFor(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONINFORMATION:
      return IDI_ASTERISK;
    default:
      return nullptr;
  }
}

// Escape and the close button mean Cancel where there is one, OK where OK is
// the only answer, and No where the user answers Yes or No: the answer that
// lets things be, as a user who turns away from a question means it.
BOOL MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowPtr(dialog, GWL_USERDATA, lParam);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  UINT type = static_cast<UINT>(GetWindowPtr(dialog, GWL_USERDATA)) & MB_TYPEMASK;
  if (id == IDCANCEL) {
    if (type == MB_YESNO) id = IDNO;
    if (type == MB_OK) id = IDOK;
  }
  EndDialog(dialog, id);
  return TRUE;
}

struct Layout {
  RECT icon, text;
  std::vector<RECT> buttons;
  int width, height;
};

// What the desktop's window manager may add around the box on each side.
constexpr int kFrameAllowance = 8;

Layout LayOut(LPCSTR text, bool has_icon, size_t button_count, SIZE base) {
  // In dialog units, so that the box grows with its font.
  RECT units = wm::DialogUnitsToPixels(RECT{8, 8, 40, 14}, base);
  int margin = units.left, gap = units.top, button_width = units.right, button_height = units.bottom;
  int icon_size = has_icon ? 32 : 0;
  // Within the work area, frame and margins included: a long path is broken
  // after its separators rather than pushed off the screen.
  int area_x = 0, area_y = 0, area_width = 0, area_height = 0;
  GetScreen()->WorkArea(&area_x, &area_y, &area_width, &area_height);
  int text_left = margin + (has_icon ? icon_size + margin : 0);
  int widest_text =
      std::max(std::min(60 * base.cx, area_width - text_left - margin - 2 * kFrameAllowance), 8 * base.cx);

  HDC hdc = paint_device::CreateMeasuringContext(GetSystemFont());
  RECT measured{0, 0, widest_text, 0};
  DrawText(hdc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  paint_device::DestroyContext(hdc);
  int text_width = measured.right - measured.left;
  int text_height = measured.bottom - measured.top;

  Layout layout;
  int buttons_width = static_cast<int>(button_count) * button_width + static_cast<int>(button_count - 1) * gap;
  layout.width = std::max(text_left + text_width + margin, buttons_width + 2 * margin);
  int body = std::max(icon_size, text_height);
  layout.icon = RECT{margin, margin, margin + icon_size, margin + icon_size};
  int text_top = margin + (body - text_height) / 2;
  layout.text = RECT{text_left, text_top, text_left + text_width, text_top + text_height};
  int buttons_top = margin + body + margin;
  int left = (layout.width - buttons_width) / 2;
  for (size_t i = 0; i < button_count; ++i) {
    layout.buttons.push_back(RECT{left, buttons_top, left + button_width, buttons_top + button_height});
    left += button_width + gap;
  }
  layout.height = buttons_top + button_height + margin;
  return layout;
}

// Centred on the owner's window, or on the work area, and kept inside it.
RECT Place(HWND owner, int width, int height) {
  int x = 0, y = 0, area_width = 0, area_height = 0;
  GetScreen()->WorkArea(&x, &y, &area_width, &area_height);
  RECT around{x, y, x + area_width, y + area_height};
  if (HWND top = wm::TopLevelOf(owner)) GetWindowRect(top, &around);
  int left = (around.left + around.right - width) / 2;
  int top = (around.top + around.bottom - height) / 2;
  return wm::InsideWorkArea(RECT{left, top, left + width, top + height});
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (GetScreen() == nullptr) return 0;
  if (text == nullptr) text = "";
  HFONT font = GetSystemFont();
  SIZE base = GetFontBaseUnits(font);
  LPCSTR icon_name = IconFor(type);
  std::vector<Button> buttons = ButtonsFor(type);
  Layout layout = LayOut(text, icon_name != nullptr, buttons.size(), base);

  HWND disabled_owner = wm::DisableOwnerForModal(owner);
  HWND dialog = wm::CreateDialogFrame(wm::DialogFrame{
      nullptr, caption != nullptr ? caption : "Fehler", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
      Place(owner, layout.width, layout.height), owner, nullptr, MessageBoxProc, font, base});
  if (dialog == nullptr) {
    if (disabled_owner != nullptr) EnableWindow(disabled_owner, TRUE);
    return 0;
  }
  if (icon_name != nullptr) {
    HWND icon = wm::CreateDialogControl(dialog, "STATIC", "", -1, layout.icon, WS_VISIBLE | SS_ICON);
    SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, icon_name)), 0);
  }
  wm::CreateDialogControl(dialog, "STATIC", text, -1, layout.text,
                          WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL);
  // Where going on could cost the user's data, the caller makes the second
  // answer the one that Enter gives.
  const size_t default_button = (type & MB_DEFMASK) == MB_DEFBUTTON2 && buttons.size() > 1 ? 1 : 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    DWORD style =
        WS_VISIBLE | WS_TABSTOP | (i == default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
    wm::CreateDialogControl(dialog, "BUTTON", buttons[i].text, buttons[i].id, layout.buttons[i], style);
  }
  SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(buttons[default_button].id), 0);
  if (!wm::InitializeDialog(dialog, static_cast<LPARAM>(type))) {
    if (disabled_owner != nullptr) EnableWindow(disabled_owner, TRUE);
    return 0;
  }
  if (default_button != 0) SetFocus(GetDlgItem(dialog, buttons[default_button].id));
  MessageBeep(type & MB_ICONMASK);
  return wm::RunModalDialog(dialog, disabled_owner);
}
