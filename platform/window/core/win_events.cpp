#include "platform/window/core/win_events.h"

#include <algorithm>
#include <vector>

#include "platform/window/window_manager.h"

namespace {

struct Hook {
  HWINEVENTHOOK handle;
  DWORD event_min;
  DWORD event_max;
  WINEVENTPROC proc;

  bool Hears(DWORD event) const { return event >= event_min && event <= event_max; }
};

struct Hooks {
  std::vector<Hook> set;  // in the order they were set
  // Never reused, so that a hook removed twice, or after a reset, is refused.
  uintptr_t next_handle = 1;
};

Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

bool IsSet(HWINEVENTHOOK handle) {
  const std::vector<Hook>& set = TheHooks().set;
  return std::any_of(set.begin(), set.end(), [&](const Hook& hook) { return hook.handle == handle; });
}

}  // namespace

namespace wm {

void ForgetWinEventHooks() { TheHooks().set.clear(); }

}  // namespace wm

HWINEVENTHOOK SetWinEventHook(DWORD event_min, DWORD event_max, WINEVENTPROC proc) {
  if (proc == nullptr || event_min > event_max) return nullptr;
  Hooks& hooks = TheHooks();
  auto handle = reinterpret_cast<HWINEVENTHOOK>(hooks.next_handle++);
  hooks.set.push_back(Hook{handle, event_min, event_max, proc});
  return handle;
}

BOOL UnhookWinEvent(HWINEVENTHOOK hook) {
  return std::erase_if(TheHooks().set, [&](const Hook& set) { return set.handle == hook; }) != 0 ? TRUE : FALSE;
}

void NotifyWinEvent(DWORD event, HWND hwnd, LONG id_object, LONG id_child) {
  const std::vector<Hook>& set = TheHooks().set;
  if (set.empty()) return;  // nobody listens: the usual case
  // A copy, since a hook may change the set while it is called.
  const std::vector<Hook> now = set;
  for (const Hook& hook : now)
    if (hook.Hears(event) && IsSet(hook.handle)) hook.proc(hook.handle, event, hwnd, id_object, id_child);
}
