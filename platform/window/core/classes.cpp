/*
 * Keeps the table of window classes, looked up by name with case ignored. AddClass checks a
 * description and stores its own copy, and FindClass hands out shared ownership of it. RemoveClass
 * relies on that sharing to tell whether a class is still in use.
 */
#include "platform/window/core/classes.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

std::vector<std::shared_ptr<WindowClass>>& Table() {
  static std::vector<std::shared_ptr<WindowClass>> classes;
  return classes;
}

bool SameName(const std::string& a, LPCSTR b) { return strcasecmp(a.c_str(), b) == 0; }

// A small integer may stand in the pointer's place, so that is ruled out before the first
// character is read.
bool IsName(LPCSTR name) { return name != nullptr && !IS_INTRESOURCE(name) && name[0] != '\0'; }

}  // namespace

std::shared_ptr<const WindowClass> FindClass(LPCSTR name) {
  if (!IsName(name)) return nullptr;
  for (const auto& cls : Table())
    if (SameName(cls->name, name)) return cls;
  return nullptr;
}

BOOL AddClass(const WNDCLASS& wc) {
  if (wc.lpfnWndProc == nullptr || !IsName(wc.lpszClassName)) return FALSE;
  if (wc.cbWndExtra < 0 || wc.cbClsExtra < 0) return FALSE;
  if (FindClass(wc.lpszClassName) != nullptr) return FALSE;
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc.lpszClassName;
  cls->info = wc;
  // Points at the class's own copy of the name, so the caller's string need not outlive the call.
  cls->info.lpszClassName = cls->name.c_str();
  cls->info.lpszMenuName = nullptr;
  Table().push_back(std::move(cls));
  return TRUE;
}

BOOL RemoveClass(LPCSTR name) {
  // The table and this local hold one share each, so a count above two means another holder.
  auto cls = FindClass(name);
  if (cls == nullptr) return FALSE;
  // A class with windows still alive stays, as on the old platform.
  if (cls.use_count() > 2) return FALSE;
  std::erase_if(Table(), [&](const auto& entry) { return entry == cls; });
  return TRUE;
}

void ForgetAllClasses() { Table().clear(); }

}  // namespace wm

int GetClassName(HWND hwnd, LPSTR buffer, int max_count) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr || buffer == nullptr || max_count <= 0) return 0;
  const std::string& name = window->window_class->name;
  // One place is kept for the null: "LISTBOX" into 5 bytes gives "LIST" and returns 4.
  int count = std::min<int>(static_cast<int>(name.size()), max_count - 1);
  name.copy(buffer, count);
  buffer[count] = '\0';
  return count;
}
