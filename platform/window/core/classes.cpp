#include "platform/window/core/classes.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

struct ClassTable {
  std::vector<std::shared_ptr<WindowClass>> classes;
  bool system_registered = false;
};

ClassTable& Table() {
  static ClassTable table;
  return table;
}

bool SameName(const std::string& a, LPCSTR b) { return strcasecmp(a.c_str(), b) == 0; }

bool IsName(LPCSTR name) { return name != nullptr && !IS_INTRESOURCE(name) && name[0] != '\0'; }

void EnsureSystemClasses() {
  ClassTable& table = Table();
  if (table.system_registered) return;
  table.system_registered = true;
  RegisterSystemClasses();
}

}  // namespace

std::shared_ptr<const WindowClass> FindClass(LPCSTR name) {
  if (!IsName(name)) return nullptr;
  EnsureSystemClasses();
  for (const auto& cls : Table().classes)
    if (SameName(cls->name, name)) return cls;
  return nullptr;
}

void ForgetAllClasses() {
  Table().classes.clear();
  Table().system_registered = false;
}

}  // namespace wm

BOOL RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr || wc->lpfnWndProc == nullptr || !wm::IsName(wc->lpszClassName)) return FALSE;
  if (wc->cbWndExtra < 0 || wc->cbClsExtra < 0) return FALSE;
  if (wm::FindClass(wc->lpszClassName) != nullptr) return FALSE;
  auto cls = std::make_shared<wm::WindowClass>();
  cls->name = wc->lpszClassName;
  cls->info = *wc;
  cls->info.lpszClassName = cls->name.c_str();
  cls->info.lpszMenuName = nullptr;
  wm::Table().classes.push_back(std::move(cls));
  return TRUE;
}

BOOL UnregisterClass(LPCSTR class_name, HINSTANCE) {
  auto cls = wm::FindClass(class_name);
  if (cls == nullptr) return FALSE;
  // A class with windows still alive stays, as on the old platform.
  if (cls.use_count() > 2) return FALSE;
  std::erase_if(wm::Table().classes, [&](const auto& entry) { return entry == cls; });
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR class_name, WNDCLASS* out) {
  auto cls = wm::FindClass(class_name);
  if (cls == nullptr || out == nullptr) return FALSE;
  *out = cls->info;
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int max_count) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr || buffer == nullptr || max_count <= 0) return 0;
  const std::string& name = window->window_class->name;
  int count = std::min<int>(static_cast<int>(name.size()), max_count - 1);
  name.copy(buffer, count);
  buffer[count] = '\0';
  return count;
}
