#include "platform/window/program_classes.h"

#include "platform/window/controls/system_classes.h"
#include "platform/window/core/classes.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

// A program may look at the table before any window exists (a control
// library registering its classes when it is loaded, say), so the own
// classes come with the first look rather than with the screen alone; and
// not when the window manager is loaded, since the colours they take can
// still change then.
bool stocked = false;

}  // namespace

void StockOwnClasses() {
  if (stocked) return;
  stocked = true;
  RegisterSystemClasses();
}

void RestockOwnClasses() {
  ForgetAllClasses();
  stocked = false;
  StockOwnClasses();
}

}  // namespace wm

BOOL RegisterClass(const WNDCLASS* wc) {
  wm::StockOwnClasses();
  return wc != nullptr ? wm::AddClass(*wc) : FALSE;
}

BOOL UnregisterClass(LPCSTR class_name, HINSTANCE) {
  wm::StockOwnClasses();
  return wm::RemoveClass(class_name);
}

BOOL GetClassInfo(HINSTANCE, LPCSTR class_name, WNDCLASS* out) {
  wm::StockOwnClasses();
  auto cls = wm::FindClass(class_name);
  if (cls == nullptr || out == nullptr) return FALSE;
  *out = cls->info;
  return TRUE;
}
