#include "platform/window/core/registry.h"

#include <algorithm>
#include <unordered_map>

namespace wm {

Window::Window() = default;
Window::~Window() = default;

bool IsTopLevel(const Window& window) { return (window.style & WS_CHILD) == 0; }

namespace {

struct Registry {
  std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
  std::vector<HWND> stack;
  // Handles are small numbers, so that they survive a trip through a LONG,
  // and are never reused, not even across ResetWindowManager.
  uintptr_t next_handle = 0x100;
};

// Never destroyed: a program that ends with exit() from a handler, as the
// dialog does after a run, still has windows, and their state must stay
// reachable rather than be half torn down by a static destructor.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

Window* Find(HWND hwnd) {
  auto& windows = TheRegistry().windows;
  auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == windows.end() ? nullptr : it->second.get();
}

HWND Adopt(std::unique_ptr<Window> window) {
  Registry& registry = TheRegistry();
  uintptr_t value = registry.next_handle++;
  HWND hwnd = reinterpret_cast<HWND>(value);
  window->handle = hwnd;
  if (IsTopLevel(*window)) registry.stack.push_back(hwnd);
  registry.windows.emplace(value, std::move(window));
  return hwnd;
}

void Forget(HWND hwnd) {
  Registry& registry = TheRegistry();
  std::erase(registry.stack, hwnd);
  registry.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

std::vector<HWND>& TopLevelStack() { return TheRegistry().stack; }

void RaiseTopLevel(HWND hwnd) {
  auto& stack = TheRegistry().stack;
  auto it = std::find(stack.begin(), stack.end(), hwnd);
  if (it != stack.end()) std::rotate(it, it + 1, stack.end());
}

HWND TopLevelOf(HWND hwnd) {
  Window* window = Find(hwnd);
  while (window != nullptr && !IsTopLevel(*window)) window = Find(window->parent);
  return window != nullptr ? window->handle : nullptr;
}

HWND TopLevelOfNative(screen::NativeId native) {
  if (native == 0) return nullptr;
  for (HWND hwnd : TheRegistry().stack) {
    Window* window = Find(hwnd);
    if (window != nullptr && window->native == native) return hwnd;
  }
  return nullptr;
}

Desktop& TheDesktop() {
  static Desktop desktop;
  return desktop;
}

bool IsShownAndAlive(HWND hwnd) {
  Window* window = Find(hwnd);
  if (window == nullptr) return false;
  for (; window != nullptr; window = IsTopLevel(*window) ? nullptr : Find(window->parent))
    if (window->destroying || (window->style & WS_VISIBLE) == 0) return false;
  return true;
}

}  // namespace wm
