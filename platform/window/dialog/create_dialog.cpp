/*
 * Builds dialogs from templates, modeless or modal, along one path. A hidden frame is made first,
 * then the controls in template order, then the default button is settled, WM_INITDIALOG is sent
 * and the dialog is shown last. The messages sent on the way can run program code that destroys
 * the dialog, so its handle or state is checked again before it is used further. A modal dialog
 * also has its owner disabled before creation and runs its own loop afterwards.
 */
#include <algorithm>
#include <vector>

#include "platform/window/core/classes.h"
#include "platform/window/core/create_window.h"
#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/dialog/dialog_internal.h"
#include "platform/window/dialog/dialog_units.h"
#include "platform/window/paint.h"
#include "platform/window/resources.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

// A template's x, y, cx, cy in dialog units as a rectangle in pixels.
RECT PixelRect(int x, int y, int cx, int cy, SIZE base) {
  // Width and height travel in the right and bottom fields and are turned into edges only after
  // scaling: left 10 and width 50 in pixels give right 60.
  RECT pixels = DialogUnitsToPixels(RECT{x, y, cx, cy}, base);
  return RECT{pixels.left, pixels.top, pixels.left + pixels.right, pixels.top + pixels.bottom};
}

// The old platform lets the last of several default buttons win, which in a
// dialog with "&Ok" and "&Abbruch" both marked would let Enter cancel; here
// IDOK wins when it is among them, else the first. The others lose the style.
int SettleDefaultButton(HWND dialog) {
  std::vector<HWND> marked;
  for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT))
    if (DialogCode(control) & DLGC_DEFPUSHBUTTON) marked.push_back(control);
  // Without a marked button the default id is still IDOK, whether or not the dialog has such a
  // control.
  if (marked.empty()) return IDOK;
  auto ok = std::find_if(marked.begin(), marked.end(), [](HWND button) { return GetDlgCtrlID(button) == IDOK; });
  HWND chosen = ok != marked.end() ? *ok : marked.front();
  // With IDCANCEL and then IDOK marked, IDOK is chosen and IDCANCEL becomes a plain push button.
  // No redraw is asked for, as the dialog is still hidden.
  for (HWND button : marked)
    if (button != chosen) SendMessage(button, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
  return GetDlgCtrlID(chosen);
}

HWND CreateFromTemplate(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM init_param) {
  const DialogTemplate* tmpl = FindDialogTemplate(instance, template_name);
  if (tmpl == nullptr || TheDesktop().screen == nullptr) return nullptr;
  bool own_font = (tmpl->style & DS_SETFONT) && tmpl->font_face != nullptr;
  HFONT font = own_font ? CreateDialogFont(tmpl->font_face, tmpl->font_points) : GetSystemFont();
  // The font has to be settled before any rectangle, since its base units scale the frame and
  // every control.
  SIZE base = GetFontBaseUnits(font);

  POINT origin;
  // The template's place counts from the owner's client origin unless DS_ABSALIGN is set: pixel
  // offset (10, 10) with an owner at (200, 100) lands at (210, 110), before the work area is
  // applied.
  if (!(tmpl->style & DS_ABSALIGN) && Find(owner) != nullptr) ClientToScreen(owner, &origin);
  RECT rect = InsideWorkArea(OffsetRectBy(PixelRect(tmpl->x, tmpl->y, tmpl->cx, tmpl->cy, base), origin.x, origin.y));

  HWND dialog = CreateDialogFrame(
      DialogFrame{tmpl->class_name, tmpl->caption, tmpl->style, rect, owner, instance, proc, font, base});
  if (dialog == nullptr) return nullptr;

  for (const DialogItemTemplate& item : tmpl->items) {
    HWND control = CreateDialogControl(dialog, item.class_name, item.text, item.id,
                                       PixelRect(item.x, item.y, item.cx, item.cy, base), item.style);
    if (control == nullptr) {
      // One control that cannot be made fails the whole dialog; destroying the frame takes the
      // controls made so far with it.
      DestroyWindow(dialog);
      return nullptr;
    }
  }
  int default_id = SettleDefaultButton(dialog);
  // Looked up only now, as creating controls and restyling buttons sends messages that may have
  // ended the dialog.
  DialogState* state = DialogOf(dialog);
  if (state == nullptr) return nullptr;
  state->default_id = default_id;
  ShowDefaultIdLook(dialog);

  if (!InitializeDialog(dialog, init_param)) return nullptr;
  if (tmpl->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
  return IsWindow(dialog) ? dialog : nullptr;
}

}  // namespace

// Moves the rectangle without resizing it. The lower bound is applied last, so it wins when the
// dialog is too large: 1000 wide in an area from 0 to 800 gives at most -200, which is then raised
// to 0. The desktop must have a screen; CreateFromTemplate tests that beforehand.
RECT InsideWorkArea(RECT rect) {
  int x = 0, y = 0, width = 0, height = 0;
  TheDesktop().screen->WorkArea(&x, &y, &width, &height);
  int w = rect.right - rect.left;
  int h = rect.bottom - rect.top;
  int left = std::max(std::min(rect.left, x + width - w), x);
  int top = std::max(std::min(rect.top, y + height - h), y);
  return RECT{left, top, left + w, top + h};
}

HWND CreateDialogFrame(const DialogFrame& frame) {
  LPCSTR class_name = frame.class_name != nullptr ? frame.class_name : kDialogClassName;
  if (FindClass(class_name) == nullptr) return nullptr;
  auto state = std::make_unique<DialogState>();
  state->proc = frame.proc;
  state->font = frame.font;
  state->base_units = frame.base_units;
  // Without WS_VISIBLE the frame stays hidden while it is filled; without WS_CHILD, frame.owner is
  // an owner and not a parent.
  DWORD style = frame.style & ~(WS_VISIBLE | WS_CHILD);
  const RECT& r = frame.rect;
  // The window takes ownership of the state here, so later code reaches it through DialogOf.
  HWND dialog = CreateWindowWithExtension(CreateSpec{class_name, frame.caption, style, r.left, r.top, r.right - r.left,
                                                     r.bottom - r.top, frame.owner, 0, frame.instance, nullptr},
                                          std::move(state));
  if (dialog != nullptr) SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(frame.font), FALSE);
  return IsWindow(dialog) ? dialog : nullptr;
}

HWND CreateDialogControl(HWND dialog, LPCSTR class_name, LPCSTR text, int id, const RECT& rect, DWORD style) {
  Window* window = Find(dialog);
  DialogState* state = DialogOf(dialog);
  if (window == nullptr || state == nullptr) return nullptr;
  // Copied before the control is created, since that may run code that destroys the dialog and its
  // state.
  HFONT font = state->font;
  HWND control = CreateWindow(class_name, text, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, dialog, id, window->instance, nullptr);
  if (control != nullptr) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// A nonzero answer to WM_INITDIALOG asks for the default focus; zero leaves the focus where the
// procedure put it.
bool InitializeDialog(HWND dialog, LPARAM init_param) {
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  LRESULT wants_default_focus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init_param);
  if (!IsWindow(dialog)) return false;
  if (wants_default_focus) {
    // The procedure may have changed the tab order.
    first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // TRUE says that wParam is the control itself and not a direction.
    if (first != nullptr) SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  }
  return IsWindow(dialog);
}

}  // namespace wm

HWND CreateDialog(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, template_name, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM init_param) {
  return wm::CreateFromTemplate(instance, template_name, owner, proc, init_param);
}

int DialogBox(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, template_name, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM init_param) {
  HWND disabled_owner = wm::DisableOwnerForModal(owner);
  HWND dialog = wm::CreateFromTemplate(instance, template_name, owner, proc, init_param);
  if (dialog == nullptr) {
    // Null means this call disabled nobody, so an owner that was disabled before stays that way.
    if (disabled_owner != nullptr) EnableWindow(disabled_owner, TRUE);
    return -1;
  }
  return wm::RunModalDialog(dialog, disabled_owner);
}
