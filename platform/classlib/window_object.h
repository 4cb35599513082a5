#pragma once
// The part every interface object of the class library shares: its window
// handle, its parent object and its status.
#include "platform/classlib/message.h"
#include "platform/window/win_types.h"

class TWindowsObject {
 public:
  explicit TWindowsObject(TWindowsObject* parent);
  virtual ~TWindowsObject();
  TWindowsObject(const TWindowsObject&) = delete;
  TWindowsObject& operator=(const TWindowsObject&) = delete;

  // Class description, asked before the window is created: the library
  // registers the class under GetClassName() with the attributes filled in
  // by GetWindowClass() unless a class of that name already exists.
  virtual void GetWindowClass(WNDCLASS& wc) = 0;
  virtual LPCSTR GetClassName() = 0;

  // Window set-up, once the window exists and before it is shown.
  virtual void InitControls();

  // The object behind a window handle, or nullptr.
  static TWindowsObject* FromHandle(HWND hwnd);

  int Status = 0;
  HWND HWindow = nullptr;
  TWindowsObject* Parent;

 protected:
  // Registers the class that GetWindowClass/GetClassName describe, for the
  // module whose resources the object's window comes from.
  bool RegisterObjectClass(HINSTANCE module);
  void Attach(HWND hwnd);
  void Detach();
};
