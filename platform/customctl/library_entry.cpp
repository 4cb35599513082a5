// The custom-control library's entry points, called by LoadLibrary and by the
// last FreeLibrary.
#include <iterator>

#include "platform/customctl/custom_controls.h"
#include "platform/window/control.h"
#include "platform/window/window_manager.h"

namespace {

struct ClassEntry {
  LPCSTR name;
  BOOL (*register_class)(HINSTANCE);
};
constexpr ClassEntry kClasses[] = {
    {kBorDialogClass, RegisterBorDialog},
    {kBorButtonClass, RegisterBorButton},
    {kBorRadioClass, RegisterBorRadio},
    {kBorShadeClass, RegisterBorShade},
};

HINSTANCE library_instance = nullptr;

void UnregisterFirst(size_t count) {
  for (size_t i = 0; i < count; ++i) UnregisterClass(kClasses[i].name, library_instance);
}

}  // namespace

BOOL RegisterControlClass(HINSTANCE instance, LPCSTR name, WNDPROC proc) {
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kControlExtraBytes;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  return RegisterClass(&wc);
}

extern "C" BOOL LibMain(HINSTANCE self) {
  library_instance = self;
  for (size_t i = 0; i < std::size(kClasses); ++i)
    if (!kClasses[i].register_class(self)) {
      // Half a set of classes would only make a template fail later, and less clearly.
      UnregisterFirst(i);
      return FALSE;
    }
  return TRUE;
}

extern "C" void WEP() { UnregisterFirst(std::size(kClasses)); }
