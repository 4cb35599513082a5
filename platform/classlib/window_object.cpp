#include "platform/classlib/window_object.h"

#include <unordered_map>

#include "platform/window/window_manager.h"

namespace {

// Which object stands behind which window. A window leaves the map when it is
// destroyed, so a handle that outlived its window finds no object.
std::unordered_map<HWND, TWindowsObject*>& Objects() {
  static std::unordered_map<HWND, TWindowsObject*> objects;
  return objects;
}

}  // namespace

TWindowsObject::TWindowsObject(TWindowsObject* parent) : Parent(parent) {}

TWindowsObject::~TWindowsObject() {
  // Detached first, so that the messages of the destruction find no half-destroyed object.
  if (HWND hwnd = HWindow) {
    Detach();
    DestroyWindow(hwnd);
  }
}

void TWindowsObject::InitControls() {}

TWindowsObject* TWindowsObject::FromHandle(HWND hwnd) {
  auto found = Objects().find(hwnd);
  return found != Objects().end() ? found->second : nullptr;
}

bool TWindowsObject::RegisterObjectClass(HINSTANCE module) {
  LPCSTR name = GetClassName();
  WNDCLASS existing;
  if (GetClassInfo(module, name, &existing)) return true;
  WNDCLASS wc;
  GetWindowClass(wc);
  wc.lpszClassName = name;
  return RegisterClass(&wc) != FALSE;
}

void TWindowsObject::Attach(HWND hwnd) {
  HWindow = hwnd;
  Objects()[hwnd] = this;
}

void TWindowsObject::Detach() {
  Objects().erase(HWindow);
  HWindow = nullptr;
}
